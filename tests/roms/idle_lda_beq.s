; Waits for the vertical blank's flag with LDA zp / BEQ.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    lda vflag
    beq wait
    stz vflag
    rts
