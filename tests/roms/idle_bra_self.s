; Waits in BRA to itself; the interrupts do the work.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    bra wait
