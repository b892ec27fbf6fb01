; Channel 3 in DDA mode from frame 10, fed by the timer's handler: a request
; every 128 x 1024 clocks (18.31 ms) writes the next of the levels 31, 23,
; 8, 0 to the waveform register.
DDA_COUNT = 4
.include "psg_script.inc"

.segment "RODATA"
dda_levels:
    .byte 31, 23, 8, 0
script:
    EV 1, PSG_BAL, $FF
    EV 10, PSG_CH, 3
    EV 10, PSG_CHBAL, $FF
    EV 10, PSG_CTRL, $DF    ; on, DDA, volume 31
    EV 10, TIMER_COUNT, 127
    EV 10, TIMER_CTRL, 1
    SCRIPT_END
