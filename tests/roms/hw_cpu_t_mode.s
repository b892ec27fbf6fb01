; SET (the T flag): the next ORA, AND, EOR or ADC, in any of its addressing
; modes, works on the zero-page byte X selects and leaves A alone; before
; any other instruction it does nothing. The described SET prefixes only
; four modes and stops on anything else, here on the first.
;
; Results in RAM page 0 ("ram.bin"): $20 after "set / ora abs", $21 after
; "set / and abs,x", $22 A after the ORA, $23 A after "set / lda #".
.include "pce.inc"

.segment "ZEROPAGE"
.res $20
ora_target: .res 1
and_target: .res 1
a_after_ora: .res 1
a_after_lda: .res 1

.segment "CODE"
reset:
    sei
    csh
    ldx #$FF
    txs
    ldx #<ora_target
    lda #$0F
    sta ora_target
    lda #$33
    set
    ora high_nibble         ; absolute: only the chip takes it under SET
    sta a_after_ora
    ldx #<and_target
    lda #$FF
    sta and_target
    set
    and mask - and_target,x
    set
    lda #$44                ; SET does nothing before LDA
    sta a_after_lda
    STOP

high_nibble: .byte $F0
mask:        .byte $3C

other:
    rti

VECTORS other, other, other, other, reset
