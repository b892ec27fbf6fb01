; Waits for bit 7 of the vertical blank's flag with BIT zp / BPL.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    bit vflag
    bpl wait
    stz vflag
    rts
