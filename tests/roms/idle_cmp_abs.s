; Waits for the timer's next tick with CMP abs / BEQ.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    lda ticks
@wait:
    cmp ticks
    beq @wait
    rts
