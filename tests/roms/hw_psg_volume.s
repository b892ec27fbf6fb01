; Channel 2 at period 254 at the volumes 31, 27, 23, 19 and 15, then at
; volume 31 with the channel's balance at 13 on both sides, each for 28
; frames from frame 10 + 30 k.
.include "psg_script.inc"

.segment "RODATA"
script:
    EV 1, PSG_BAL, $FF
    TRIANGLE 1, 2
    .repeat 5, k
        TONE 10 + 30 * k, 2, 254, $FF, 31 - 4 * k
        OFF 38 + 30 * k, 2
    .endrep
    TONE 160, 2, 254, $DD, 31
    OFF 188, 2
    SCRIPT_END
