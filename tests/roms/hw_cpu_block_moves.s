; Block moves as the chip alternates them: TIA writes its destination base,
; base + 1, base, ...; TAI reads its source base, base + 1, base, ... (the
; described CPU alternates by XOR 1, which from an odd address goes down).
; A length of 0 moves 65536 bytes on the chip (here TIA from ROM with MPR0
; on RAM, so it reads no I/O; its last two bytes are the two before the
; source), nothing under the described rules.
;
; Results in RAM page 0 ("ram.bin"): $40-$43 after "tia $2070, $2041, 4",
; $50-$53 after "tai $2071, $2050, 4" ($2070-$2073: $11 $22 $33 $44),
; $60-$61 after "tia source, $2060, 0".
.include "pce.inc"

.segment "CODE"
reset:
    sei
    csh
    ldx #$FF
    txs
    tii source, $2070, 4    ; an even base in RAM
    tia $2070, $2041, 4
    tai $2071, $2050, 4
    lda #$F8
    tam #$01                ; MPR0 on RAM page 0: the whole space is memory
    tia source, $2060, 0
    lda #$FF
    tam #$01
    STOP

before: .byte $B1, $B2
source: .byte $11, $22, $33, $44

other:
    rti

VECTORS other, other, other, other, reset
