; A note on channel 1 (period 254) switched on for 3 frames and off for 3,
; from frame 10 on, 50 times: under the chip's rules it starts 10 times a
; second, each onset 6 frames after the one before.
.include "psg_script.inc"

.segment "RODATA"
script:
    EV 1, PSG_BAL, $FF
    TRIANGLE 1, 1
    TONE 1, 1, 254, $FF, 0
    .repeat 50, k
        EV 10 + 6 * k, PSG_CTRL, $9F
        EV 13 + 6 * k, PSG_CTRL, $1F
    .endrep
    SCRIPT_END
