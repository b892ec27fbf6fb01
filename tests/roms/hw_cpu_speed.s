; CSL and CSH: on the chip a cycle at the low speed takes four clocks, so a
; frame holds a quarter of the loop passes; the described CPU has one
; speed. Each count is the passes of a loop (14 cycles on the chip, 12
; under the described rules) between two vertical blanks; the chip starts
; at the low speed.
;
; Results in RAM page 0 ("ram.bin"): $00-$01 the passes at the low speed
; (after CSL), $02-$03 at the high speed (after CSH).
.include "pce.inc"

.segment "ZEROPAGE"
low:    .res 2
high:   .res 2
frames: .res 1

.segment "CODE"
reset:
    sei
    ldx #$FF
    txs
    VDC_SET 5, $0008        ; vertical-blank interrupt
    cli
    csl
    jsr frame               ; to the start of a frame
    jsr count_frame
    stx low
    sty low + 1
    csh
    jsr frame
    jsr count_frame
    stx high
    sty high + 1
    sei
    STOP

; Waits for the next vertical blank.
frame:
    lda frames
:   cmp frames
    beq :-
    rts

; Passes until the next vertical blank, in Y:X.
count_frame:
    ldx #0
    ldy #0
    lda frames
@pass:
    inx
    bne :+
    iny
:   cmp frames
    beq @pass
    rts

vdc_irq:
    pha
    lda a:VDC_AR
    inc frames
    pla
    rti

other:
    rti

VECTORS other, vdc_irq, other, other, reset
