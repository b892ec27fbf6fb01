; A request waiting while I is set: the chip enters it right after CLI
; lets it through; the described CPU at the end of the line. The vertical
; blank requests, the program waits with I set until 0x1403 shows it, then
; clears I ahead of a run of INCs the handler counts.
;
; Results in RAM page 0 ("ram.bin"): $00 the INCs done when the handler ran.
.include "pce.inc"

.segment "ZEROPAGE"
done:   .res 1
count:  .res 1

.segment "CODE"
reset:
    sei
    csh
    ldx #$FF
    txs
    stz count
    VDC_SET 5, $0008        ; vertical-blank interrupt
:   lda a:IRQ_STATUS
    and #$02
    beq :-
    cli
    .repeat 80
    inc count
    .endrepeat
    STOP

vdc_irq:
    lda count
    sta done
    VDC_SET 5, $0000
    lda a:VDC_AR            ; status: acknowledges the request
    STOP

other:
    rti

VECTORS other, vdc_irq, other, other, reset
