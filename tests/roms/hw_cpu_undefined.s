; An undefined opcode ($33): the chip runs it as a one-byte no-op, the
; described CPU stops on it.
;
; Results in RAM page 0 ("ram.bin"): $00 $5A once past it.
.include "pce.inc"

.segment "ZEROPAGE"
past: .res 1

.segment "CODE"
reset:
    sei
    csh
    ldx #$FF
    txs
    stz past
    .byte $33
    lda #$5A
    sta past
    STOP

other:
    rti

VECTORS other, other, other, other, reset
