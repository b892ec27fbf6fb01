; Looks idle but is not: polls the timer's counter, which changes with time.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    lda a:TIMER_COUNT
    cmp #$03
    bne wait
@past:
    lda a:TIMER_COUNT
    cmp #$03
    beq @past
    rts
