; Waits for the next frame with CMP zp / BEQ.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    lda frames
@wait:
    cmp frames
    beq @wait
    rts
