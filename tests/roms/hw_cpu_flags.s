; The flags the chip and the described CPU set differently:
; - PHP pushes B set on the chip;
; - PLP of $30 (B and T): the chip drops B and keeps T for one instruction,
;   so the PHP after it pushes B alone; the described PLP keeps all bits;
; - decimal ADC and SBC: the chip sets N and Z from the result, the
;   described CPU keeps them;
; - TSB and TRB: the chip takes N and V from the byte as read, the
;   described CPU from the byte written;
; - TMA #$82 (MPR1 $F8, MPR7 $00): the chip ORs them, the described CPU
;   takes the highest.
;
; Results in RAM page 0 ("ram.bin"): $00 PHP's byte, $01 PHP's byte after
; the PLP, $02 A and $03 N V Z C after "sed / lda #$99 / adc #$01", $04 A and
; $05 N V Z C after "sec / lda #$00 / sbc #$01", $06 N V after TSB, $07 N V
; after TRB, $08 what TMA read.
.include "pce.inc"

.segment "ZEROPAGE"
results: .res 9
work:    .res 1

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    clv
    php
    pla
    sta results + 0
    lda #$30
    pha
    plp
    php
    pla
    sta results + 1

    sed
    clc
    lda #$99                ; N set, Z clear
    adc #$01
    php
    sta results + 2
    pla
    and #$C3
    sta results + 3
    sec
    lda #$00                ; Z set, N clear
    sbc #$01
    php
    sta results + 4
    pla
    and #$C3
    sta results + 5
    cld

    lda #$40
    sta work
    lda #$80
    tsb work                ; $40 read, $C0 written
    php
    pla
    and #$C0
    sta results + 6
    lda #$80
    trb work                ; $C0 read, $40 written
    php
    pla
    and #$C0
    sta results + 7

    .byte $43, $82          ; tma #$82 (ca65 takes one bit only)
    sta results + 8
    STOP

other:
    rti

VECTORS other, other, other, other, reset
