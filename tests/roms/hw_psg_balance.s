; Channel 2 at period 254 under five settings of the channel's and the main
; balance, each for 28 frames from frame 10 + 30 k: both sides, left only,
; right only, silent, and right only by the main balance.
.include "psg_script.inc"

.segment "RODATA"
script:
    TRIANGLE 1, 2
    .repeat 5, k
        EV 10 + 30 * k, PSG_BAL, (k = 4) * $0F + (k <> 4) * $FF
        TONE 10 + 30 * k, 2, 254, (k = 0) * $FF + (k = 1) * $F0 + (k = 2) * $0F + (k = 4) * $FF, 31
        OFF 38 + 30 * k, 2
    .endrep
    SCRIPT_END
