; ST0, ST1 and ST2 reach the same VDC as its ports. On the chip, setting the
; read address with them fills the read buffer, and writing the DMA length
; with them starts the VRAM copy; the described VDC has neither.
;
; Results in RAM page 0 ("ram.bin"):
;   $00, $01 the word read at $1000 after it was rewritten behind the buffer
;   $02, $03 the word at $1200 after a one-word copy from $1000
.include "pce.inc"

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    VDC_SET 0, $1000
    VDC_SET 2, $1234
    VDC_SET 1, $1000            ; the chip reads $1234 ahead
    VDC_SET 0, $1000
    VDC_SET 2, $2222
    lda #2
    sta a:VDC_AR
    lda a:VDC_DL
    sta $00
    lda a:VDC_DH
    sta $01

    VDC_SET 16, $1000           ; source
    VDC_SET 17, $1200           ; destination
    VDC_SET 18, $0000           ; length: one word, and the copy starts
    VDC_SET 1, $1200
    lda #2
    sta a:VDC_AR
    lda a:VDC_DL
    sta $02
    lda a:VDC_DH
    sta $03
    STOP

other:
    rti

VECTORS other, other, other, other, reset
