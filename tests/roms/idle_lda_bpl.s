; Waits for bit 7 of the vertical blank's flag with LDA zp / BPL.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    lda vflag
    bpl wait
    stz vflag
    rts
