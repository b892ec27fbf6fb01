; The timer's request is entered between instructions: started with reload
; 0 it requests 1024 clocks on, and the handler sees how many INCs (6 cycles
; each at the high speed) ran since: 171 on the chip, whatever the line. The
; described timer never counts, so every INC runs.
;
; Results in RAM page 0 ("ram.bin"): $00 the INCs when the handler ran,
; $01 the INCs at the end.
.include "pce.inc"

.segment "ZEROPAGE"
seen:   .res 1
count:  .res 1

.segment "CODE"
reset:
    sei
    csh
    ldx #$FF
    txs
    stz seen
    stz count
    stz a:TIMER_COUNT       ; reload 0
    stz a:IRQ_DISABLE
    cli
    lda #$01
    sta a:TIMER_CTRL
    .repeat 250
    inc count
    .endrepeat
    STOP

timer_irq:
    lda count
    sta seen
    STOP

other:
    rti

VECTORS other, other, timer_irq, other, reset
