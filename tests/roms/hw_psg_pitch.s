; Each channel in turn, 0 to 5, plays a triangle at periods 1000, 254 and
; 64 (111.8, 440.4 and 1747.8 Hz), each for 28 frames from frame 10 + 30 k.
.include "psg_script.inc"

.segment "RODATA"
script:
    EV 1, PSG_BAL, $FF
    .repeat 6, ch
        TRIANGLE 1, ch
    .endrep
    .repeat 18, k
        TONE 10 + 30 * k, k / 3, (k .mod 3 = 0) * 1000 + (k .mod 3 = 1) * 254 + (k .mod 3 = 2) * 64, $FF, 31
        OFF 38 + 30 * k, k / 3
    .endrep
    SCRIPT_END
