; Waits for bit 7 of the vertical blank's flag with TST #imm, zp / BEQ.
.include "pce.inc"
.include "idle_frame.inc"

.segment "CODE"
wait:
    tst #$80, vflag
    beq wait
    stz vflag
    rts
