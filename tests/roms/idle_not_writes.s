; Looks idle but is not: the registers come round the same, but each
; iteration counts ctr up.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    lda vflag
    inc ctr
    lda vflag
    beq wait
    stz vflag
    rts
