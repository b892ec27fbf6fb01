; Waits for the timer's flag with LDA abs / AND #imm / BEQ.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    lda tflag
    and #$01
    beq wait
    stz tflag
    rts
