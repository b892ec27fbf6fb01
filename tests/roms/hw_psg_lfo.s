; Channel 0 at period 254 with channel 1 as its LFO from frame 10: channel
; 1's triangle, one step every 218 x 128 ticks (a cycle at 4.01 Hz), added to
; channel 0's period at depth 1 (-16 to +14).
.include "psg_script.inc"

.segment "RODATA"
script:
    EV 1, PSG_BAL, $FF
    TRIANGLE 1, 0
    TRIANGLE 1, 1
    TONE 10, 1, 218, $FF, 31
    EV 10, PSG_LFOFREQ, 128
    EV 10, PSG_LFOCTRL, $01
    TONE 10, 0, 254, $FF, 31
    SCRIPT_END
