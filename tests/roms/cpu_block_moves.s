; The five block moves between ROM and RAM, one of length 0, then a store to
; an I/O address no device answers ($0100), which stops the run with the
; error message and the PC after the store ($E100 + 3).
;
; Results in RAM page 0 ("ram.bin") from offset $200: TII at $200, TDD at
; $210, TIN at $220, TIA at $230, TAI at $240, the length-0 TII at $250.
.include "pce.inc"

.segment "CODE"
.org $E000
reset:
    tii source, $2200, 8
    tdd source + 7, $2217, 8
    tin source, $2220, 8
    tia source, $2230, 8
    tai source, $2240, 8
    tii source, $2250, 0
    jmp stop

    .res * & 1, $EA         ; TAI alternates between an even address and the next
source:
    .byte $11, $22, $33, $44, $55, $66, $77, $88

irq:
    rti

    .res $E100 - *, $EA
stop:
    sta a:$0100
    .byte $0B               ; not reached

VECTORS irq, irq, irq, irq, reset
