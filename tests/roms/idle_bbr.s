; Waits for bit 0 of the vertical blank's flag with BBR0.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    bbr0 vflag, wait
    stz vflag
    rts
