; colour_cycle's picture, 320 pixels in one colour that changes every frame,
; with the display window set up as the chip wants it too (the described
; rules ignore these registers): HSW 2, HDS 2 at 5.37 MHz and 240 lines from
; the usual first one, so under -hw no overscan shows.
; Zero page (RAM page 0, "ram.bin"): byte 0 the frame count.
.include "pce.inc"

.segment "ZEROPAGE"
frames:     .res 1

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    stz frames
    jsr set_colour
    VDC_SET 10, $0202
    VDC_SET 11, $0027           ; 320 pixels
    VDC_SET 12, $0F02
    VDC_SET 13, 239
    VDC_SET 5, $0088            ; background and vertical-blank interrupt
    stz a:IRQ_STATUS
    cli
idle:
    bra idle

irq1:
    pha
    lda a:VDC_AR                ; acknowledges the interrupt
    inc frames
    jsr set_colour
    pla
    rti

set_colour:
    COLOUR0_FROM frames
    rts

irq_other:
    rti

VECTORS irq_other, irq1, irq_other, irq_other, reset
