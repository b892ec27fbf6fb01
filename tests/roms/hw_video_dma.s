; The VDC's DMA. The chip copies VRAM to VRAM when the length's high byte is
; written (register 18; registers 16 and 17 the source and destination, each
; stepping up or down by register 15), and the sprite table at the next
; vertical blank after register 19 is written, or at every one with
; auto-repeat; each end sets its status bit and, when enabled, interrupts.
; The described VDC never copies and has no such bits.
;
; Results in RAM page 0 ("ram.bin"):
;   $00-$07  the words at $3000-$3003 after a copy up from $2000 (4 words)
;   $08-$0F  the words at $3100-$3103 after a copy down from $2003 to $3103
;   $10-$12  the status in each interrupt of the two frames after the first copy
;   $18-$1A  the same for three frames after register 19 is written
;   $1C-$1D  the same for two frames with auto-repeat
.include "pce.inc"

.macro VDC_PUT reg, value
    lda #reg
    sta a:VDC_AR
    lda #<(value)
    sta a:VDC_DL
    lda #>(value)
    sta a:VDC_DH
.endmacro

.segment "ZEROPAGE"
up:     .res 8
down:   .res 8
log:    .res 16
frames: .res 1
next:   .res 1              ; where the handler logs

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    stz frames
    VDC_PUT 0, $2000
    VDC_PUT 2, $1111
    VDC_PUT 2, $2222
    VDC_PUT 2, $3333
    VDC_PUT 2, $4444
    VDC_PUT 5, $0008            ; vertical-blank interrupt
    stz a:IRQ_DISABLE
    cli
    ldx #1
    jsr frames_pass

    lda #<log
    sta next
    VDC_PUT 15, $0002           ; VRAM copy interrupt
    VDC_PUT 16, $2000
    VDC_PUT 17, $3000
    VDC_PUT 18, $0003
    ldx #2
    jsr frames_pass

    VDC_PUT 15, $000C           ; both addresses down, no interrupt
    VDC_PUT 16, $2003
    VDC_PUT 17, $3103
    VDC_PUT 18, $0003

    lda #<(log + 8)
    sta next
    VDC_PUT 15, $0001           ; sprite-table interrupt
    VDC_PUT 19, $7F00
    ldx #3
    jsr frames_pass
    lda #<(log + 12)
    sta next
    VDC_PUT 15, $0011           ; and auto-repeat
    ldx #2
    jsr frames_pass

    sei
    VDC_PUT 1, $3000
    ldx #<up
    jsr read4
    VDC_PUT 1, $3100
    ldx #<down
    jsr read4
    STOP

read4:                          ; four words from the read address to X
    lda #2
    sta a:VDC_AR
    ldy #4
@word:
    lda a:VDC_DL
    sta $00,x
    lda a:VDC_DH
    sta $01,x
    inx
    inx
    dey
    bne @word
    rts

frames_pass:                    ; X vertical blanks
    lda frames
@wait:
    cmp frames
    beq @wait
    dex
    bne frames_pass
    rts

irq1:
    pha
    phx
    lda a:VDC_AR
    ldx next
    sta $00,x
    inc next
    bit #$20
    beq @done
    inc frames
@done:
    plx
    pla
    rti

other:
    rti

VECTORS other, irq1, other, other, reset
