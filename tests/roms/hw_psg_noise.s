; Noise on channel 4, then on channel 5, at the noise frequencies 8, 20 and
; 28 (the register shifts every 64 x (31 - n) ticks), each for 28 frames
; from frame 10 + 30 k.
.include "psg_script.inc"

.segment "RODATA"
script:
    EV 1, PSG_BAL, $FF
    .repeat 6, k
        EV 10 + 30 * k, PSG_CH, 4 + k / 3
        EV 10 + 30 * k, PSG_NOISE, $80 | ((k .mod 3 = 0) * 8 + (k .mod 3 = 1) * 20 + (k .mod 3 = 2) * 28)
        TONE 10 + 30 * k, 4 + k / 3, 254, $FF, 31
        OFF 38 + 30 * k, 4 + k / 3
        EV 38 + 30 * k, PSG_NOISE, $00
    .endrep
    SCRIPT_END
