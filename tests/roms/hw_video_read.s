; The VRAM read path. The chip reads ahead into a buffer when the read
; address (register 1) is written and after each read of the data's high
; byte, and moves the read address by the write increment; the described
; port reads VRAM at once and always steps by one.
;
; Results in RAM page 0 ("ram.bin"):
;   $00-$03  two words read from $1000 with the increment at 32
;   $04, $05 the word at $1100 read after it was rewritten behind the buffer
.include "pce.inc"

; Through the ports (not ST0-ST2), as most programs reach the VDC.
.macro VDC_PUT reg, value
    lda #reg
    sta a:VDC_AR
    lda #<(value)
    sta a:VDC_DL
    lda #>(value)
    sta a:VDC_DH
.endmacro

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    VDC_PUT 0, $1000
    VDC_PUT 2, $1234
    VDC_PUT 2, $9ABC            ; at $1001
    VDC_PUT 0, $1020
    VDC_PUT 2, $5678
    VDC_PUT 0, $1100
    VDC_PUT 2, $1111

    VDC_PUT 5, $0800            ; increment 32
    VDC_PUT 1, $1000
    lda #2
    sta a:VDC_AR
    ldx #0
@read:
    lda a:VDC_DL
    sta $00,x
    lda a:VDC_DH
    sta $01,x
    inx
    inx
    cpx #4
    bne @read

    VDC_PUT 1, $1100
    VDC_PUT 0, $1100
    VDC_PUT 2, $2222
    lda a:VDC_DL
    sta $04
    lda a:VDC_DH
    sta $05
    STOP

other:
    rti

VECTORS other, other, other, other, reset
