; BRK and RTI: the chip stacks the address two bytes past BRK and RTI
; returns to the stacked address itself; the described BRK stacks the
; address one past it and RTI adds one. Both come back two bytes on.
;
; Results in RAM page 0 ("ram.bin"): $00 the stacked P, $01 the low byte of
; the stacked address, $02 $5A once the return has landed.
.include "pce.inc"

.segment "ZEROPAGE"
stacked_p:  .res 1
stacked_lo: .res 1
landed:     .res 1

.segment "CODE"
reset:
    sei
    csh
    ldx #$FF
    txs
    stz landed
at_brk:
    brk
    .byte $EA               ; skipped
    lda #$5A
    sta landed
    STOP

on_brk:
    tsx
    lda a:$2101,x
    sta stacked_p
    lda a:$2102,x
    sec
    sbc #<at_brk
    sta stacked_lo          ; relative to BRK's own address
    rti

other:
    rti

VECTORS on_brk, other, other, other, reset
