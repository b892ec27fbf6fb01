; Looks idle but is not: polls the video controller's status at $0000, a
; device register whose reading changes it.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    lda a:VDC_AR
    and #$20
    beq wait
    rts
