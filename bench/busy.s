; The busy benchmark cartridge: never idles. The main loop mixes ALU work on
; ROM, RAM, zero page and the stack with a steady stream of I/O (VRAM words,
; a colour, PSG registers, the joypad, the timer and the controller), while
; the background and sixteen sprites are drawn and the vertical blank
; scrolls. The timer runs with its interrupt enabled, so under the chip's
; rules (-hw) it interrupts every 8192 cycles; it uses only addresses both
; sets of rules answer. Assembled with TUNE defined (busy_tune.s), all six
; channels of the PSG are heard as well.
.include "pce.inc"

SAT_BASE    = $7F00
SPRITE_BASE = $3000

.segment "ZEROPAGE"
sum:    .res 1
count:  .res 1
ptr:    .res 2
scroll: .res 2
frames: .res 1
ticks:  .res 1

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    stz sum
    stz count
    stz scroll
    stz scroll + 1
    lda #<table
    sta ptr
    lda #>table
    sta ptr + 1

    stz a:VCE_ADDR_LO
    stz a:VCE_ADDR_HI
    tia colours, VCE_DATA_LO, 64
    lda #<256
    sta a:VCE_ADDR_LO
    lda #>256
    sta a:VCE_ADDR_HI
    tia colours, VCE_DATA_LO, 64

    VDC_SET 9, $0010            ; 64 x 32 tiles
    VDC_SET 0, $0000            ; background tiles 0-255 over the map
    st0 #2
    ldy #8
    ldx #0
@map:
    stx a:VDC_DL
    stz a:VDC_DH
    inx
    bne @map
    dey
    bne @map
    VDC_SET 0, $1000            ; patterns from the table
    st0 #2
    ldy #16
@tiles:
    tia table, VDC_DL, 256
    dey
    bne @tiles

    VDC_SET 0, SAT_BASE         ; sixteen 16 x 16 sprites across the picture
    st0 #2
    ldx #0
@sprites:
    txa
    asl a
    asl a
    asl a
    asl a
    adc #64
    sta a:VDC_DL                ; Y
    stz a:VDC_DH
    txa
    asl a
    asl a
    asl a
    asl a
    adc #32
    sta a:VDC_DL                ; X
    stz a:VDC_DH
    lda #<(SPRITE_BASE / 32)
    sta a:VDC_DL
    lda #>(SPRITE_BASE / 32)
    sta a:VDC_DH
    stz a:VDC_DL
    stz a:VDC_DH
    inx
    cpx #16
    bne @sprites
    VDC_SET 0, SPRITE_BASE
    st0 #2
    tia table, VDC_DL, 128
    st0 #19                     ; through the port: the chip's table DMA
    lda #<SAT_BASE
    sta a:VDC_DL
    lda #>SAT_BASE
    sta a:VDC_DH
    VDC_SET 11, $0027           ; 320 pixels
    VDC_SET 12, $0F02           ; the usual 240-line window
    VDC_SET 13, $00EF
    VDC_SET 14, $0004
    VDC_SET 5, $00C8            ; background, sprites, vertical-blank interrupt

.ifdef TUNE
    ; All six channels heard, each at its own pitch (periods 40 to 225) at
    ; full volume and balance; the loop below leaves their waveforms and
    ; periods alone.
    lda #$FF
    sta a:PSG_BAL
    ldx #5
@channels:
    stx a:PSG_CH
    lda #$FF
    sta a:PSG_CHBAL
    stz a:PSG_CTRL
    tia tune_wave, PSG_DATA, 32
    lda tune_periods,x
    sta a:PSG_FREQ_LO
    stz a:PSG_FREQ_HI
    lda #$9F
    sta a:PSG_CTRL
    dex
    bpl @channels
.endif

    lda #$07
    sta a:TIMER_COUNT
    lda #$01
    sta a:TIMER_CTRL
    stz a:IRQ_DISABLE
    cli

main:
    ldx #0
@work:
    lda table,x                 ; ROM
    sta $2200,x                 ; RAM through MPR1
    clc
    adc sum
    sta sum
    pha
    eor #$5A
    tay
    pla
    lda (ptr),y
    inc count
    jsr mix
    inx
    bne @work

    VDC_SET 0, $0800            ; VRAM words
    st0 #2
    ldy #32
@vram:
    lda sum
    sta a:VDC_DL
    lda count
    sta a:VDC_DH
    dey
    bne @vram
    lda #$11
    sta a:VCE_ADDR_LO
    stz a:VCE_ADDR_HI
    lda sum
    sta a:VCE_DATA_LO
    stz a:VCE_DATA_HI
    lda count
    and #$07
    sta a:PSG_CH
.ifndef TUNE
    lda sum
    sta a:PSG_FREQ_LO
.endif
    lda #$9F
    sta a:PSG_CTRL
.ifndef TUNE
    lda sum
    and #$1F
    sta a:PSG_DATA
.endif
    lda #$01
    sta a:JOYPAD
    lda a:JOYPAD
    lda a:TIMER_COUNT
    lda a:IRQ_STATUS
    bra main

mix:
    and #$7F
    cmp #$40
    rts

vblank:
    pha
    lda a:VDC_AR
    inc frames
    inc scroll
    st0 #7
    lda scroll
    sta a:VDC_DL
    stz a:VDC_DH
    pla
    rti

timer:
    inc ticks
    stz a:IRQ_STATUS
    rti

irq:
    rti

.segment "RODATA"
colours:
.repeat 32, i
    .word i * 15
.endrepeat
table:
.repeat 256, i
    .byte (i * 37) & $FF
.endrepeat
.ifdef TUNE
tune_wave:                      ; a triangle
.repeat 32, i
    .byte (i < 16) * (2 * i) + (i >= 16) * (63 - 2 * i)
.endrepeat
tune_periods:
    .byte 40, 77, 114, 151, 188, 225
.endif

VECTORS irq, vblank, timer, irq, reset
