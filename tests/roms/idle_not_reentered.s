; Looks idle but is not: the loop is left and entered again with the same
; registers between two takings of its branch, at more than one iteration's
; cost, and what runs outside counts ctr up.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    ldx #0
@loop:
    txa
    tay
    ldx #1
    cpy #0
    beq @loop
    inc ctr
    ldx #0
    jmp @loop
