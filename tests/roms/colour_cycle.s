; The whole 320-pixel picture in one colour that changes every frame: the
; vertical-blank interrupt counts frames and sets colour 0 to blue 7 with red
; (count AND 7) and green (count / 8 AND 7), so 64 frames in a row all differ
; and no frame is grey or dark.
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
    VDC_SET 11, $0027           ; 320 pixels
.ifdef WITH_WINDOW
    USUAL_WINDOW
.endif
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
