; Zero page and stack with MPR1 on RAM page 1 ($F9): the chip reaches them
; through MPR1, the described CPU always in RAM page 0. Indexed sums and
; pointers: the chip wraps them within the zero page, the described CPU
; carries into the stack area.
;
; Results in RAM page 0 ("ram.bin"): $40 the byte "sta $10" left in page 0,
; $41 the byte "pha" left at page 0's $1FF, $42 what "lda ($FF)" read,
; $08 and $0108 where "sta $F8,x" with X = $10 landed.
.include "pce.inc"

.segment "ZEROPAGE"
.res $40
page0_zp:   .res 1
page0_sp:   .res 1
pointed:    .res 1

.segment "CODE"
reset:
    sei
    csh
    ldx #$FF
    txs
    stz $10
    stz a:$21FF
    lda #$F9
    tam #$02                ; MPR1: RAM page 1
    lda #$5A
    sta $10
    pha
    pla
    lda #$F8
    tam #$02                ; MPR1: RAM page 0 again
    lda $10
    sta page0_zp
    lda a:$21FF
    sta page0_sp

    lda #$C1                ; the chip's target, $2380
    sta a:$2380
    lda #$D2                ; the described one, $2480
    sta a:$2480
    lda #$80                ; ($FF): low byte at $FF, high byte at $00 or $100
    sta $FF
    lda #$23
    sta $00
    lda #$24
    sta a:$2100
    lda ($FF)
    sta pointed

    ldx #$10
    lda #$77
    sta $F8,x
    STOP

other:
    rti

VECTORS other, other, other, other, reset
