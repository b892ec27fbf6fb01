; Reads both halves of the pad in the fourth frame, once the key script has
; pressed its keys. Under the chip's rules the pad is live from the start;
; under the described rules only after H was held during a port write.
;
; Results in RAM page 0 ("ram.bin"): $00 the directions (select line 1),
; $01 the buttons (select line 0).
.include "pce.inc"

.segment "ZEROPAGE"
directions: .res 1
buttons:    .res 1
frames:     .res 1

.segment "CODE"
reset:
    sei
    ldx #$FF
    txs
    stz frames
    VDC_SET 5, $0008        ; vertical-blank interrupt
    stz a:IRQ_DISABLE
    cli
wait:
    lda #$01
    sta a:JOYPAD            ; a write samples the keys
    lda frames
    cmp #4
    bne wait
    lda #$01
    sta a:JOYPAD
    lda a:JOYPAD
    sta directions
    stz a:JOYPAD
    lda a:JOYPAD
    sta buttons
    STOP

vdc_irq:
    pha
    lda a:VDC_AR
    inc frames
    pla
    rti

other:
    rti

VECTORS other, vdc_irq, other, other, reset
