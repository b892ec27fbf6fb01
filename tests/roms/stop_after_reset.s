; Runs until it is reset, then stops on an undefined opcode ($33): the RAM
; keeps its mark through a reset, and a new start has none.
;
; Results in RAM page 0 ("ram.bin"): $5A once started.
.include "pce.inc"

.segment "ZEROPAGE"
started: .res 1

.segment "CODE"
reset:
    sei
    csh
    ldx #$FF
    txs
    lda started
    cmp #$5A
    beq again
    lda #$5A
    sta started
wait:
    bra wait
again:
    .byte $33

other:
    rti

VECTORS other, other, other, other, reset
