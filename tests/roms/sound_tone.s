; Plays one steady tone on PSG channel 1: a falling sawtooth from 31 to 10 at
; volume 31 and period 254. The waveform and the period are written while the
; channel is off and a single control write switches it on, so the sound starts
; at sample 0 of the waveform. Then $A5 goes to RAM byte 0 (the program ran).
; A run is meant to end by its frame limit or by Escape; should frames not be
; presented, the cartridge stops itself after about 1800 frames' worth of
; cycles (30 s at 60 frames a second), with $5A in RAM byte 1, rather than run
; for ever.
.include "pce.inc"

PERIOD = 254
COUNT  = $10                ; zero-page loop counters
ROUNDS = $11

.segment "CODE"
reset:
    sei
    lda #1
    sta a:PSG_CH
    stz a:PSG_CTRL          ; off, normal mode: waveform writes advance
    ldx #0
fill:
    lda sawtooth,x
    sta a:PSG_DATA
    inx
    cpx #32
    bne fill
    lda #<PERIOD
    sta a:PSG_FREQ_LO
    lda #>PERIOD
    sta a:PSG_FREQ_HI
    lda #$9F                ; on, volume 31
    sta a:PSG_CTRL
    lda #$A5
    sta RAM_BASE

    lda #4                  ; 4 x 100 x 256 x 256 x 5 cycles
    sta ROUNDS
round:
    ldy #100
outer:
    stz COUNT
middle:
    ldx #0
inner:
    dex
    bne inner
    dec COUNT
    bne middle
    dey
    bne outer
    dec ROUNDS
    bne round
    lda #$5A
    sta RAM_BASE+1
    .byte $0B               ; stops the run without a message
irq:
    rti

.segment "RODATA"
; 31 - i * 21 / 31 for i = 0 to 31
sawtooth:
    .byte 31, 31, 30, 29, 29, 28, 27, 27, 26, 25, 25, 24, 23, 23, 22, 21
    .byte 21, 20, 19, 19, 18, 17, 17, 16, 15, 15, 14, 13, 13, 12, 11, 10

VECTORS irq, irq, irq, irq, reset
