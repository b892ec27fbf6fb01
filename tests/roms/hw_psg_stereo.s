; Two notes from frame 2 on, one a side: channel 2 at period 254 (440.4 Hz)
; on the left, channel 3 at period 127 (880.8 Hz) on the right.
.include "psg_script.inc"

.segment "RODATA"
script:
    EV 1, PSG_BAL, $FF
    TRIANGLE 1, 2
    TRIANGLE 1, 3
    TONE 2, 2, 254, $F0, 31
    TONE 2, 3, 127, $0F, 31
    SCRIPT_END
