; A picture of one colour that changes only when button I is pressed: each
; press (released, then pressed at a vertical blank) counts once and sets
; colour 0 from the count as colour_cycle.s does from its frames, so a saved
; and reloaded machine shows the colour of its count again and keeps it.
; Zero page (RAM page 0, "ram.bin"): byte 0 the presses, byte 1 the buttons
; at the last vertical blank (1 = pressed, bit 0 button I).
.include "pce.inc"

.segment "ZEROPAGE"
presses:    .res 1
held:       .res 1

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    stz presses
    stz held
    jsr set_colour
    VDC_SET 11, $0027           ; 320 pixels
    VDC_SET 5, $0088            ; background and vertical-blank interrupt
    stz a:IRQ_STATUS
    cli
idle:
    bra idle

irq1:
    pha
    lda a:VDC_AR                ; acknowledges the interrupt
    stz a:JOYPAD                ; the buttons' line
    lda a:JOYPAD
    eor #$0F                    ; pressed bits as ones
    and #$0F
    tax
    and #$01
    beq @keep                   ; button I up
    lda held
    and #$01
    bne @keep                   ; still held from before
    inc presses
    jsr set_colour
@keep:
    stx held
    pla
    rti

set_colour:
    COLOUR0_FROM presses
    rts

irq_other:
    rti

VECTORS irq_other, irq1, irq_other, irq_other, reset
