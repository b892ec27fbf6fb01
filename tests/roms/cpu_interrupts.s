; Five VDC-style interrupt requests, each raised by writing bit 1 to the
; interrupt controller's pending byte, as the video controller's vertical
; blank would; the handler counts them. The main loop counts how long it
; spins before each one arrives (interrupts are taken at line boundaries
; only) and ends with the trap opcode, which prints nothing.
;
; Results in RAM page 0 ("ram.bin"): count at $00, spins[5] at $10.
.include "pce.inc"

.segment "ZEROPAGE"
count:  .res 1
seen:   .res 1
.res 14
spins:  .res 5

.segment "CODE"
reset:
    sei
    ldx #$FF
    txs
    stz count
    stz seen
    stz a:IRQ_DISABLE
    cli
    ldx #0
next:
    ldy #0
    lda #$02
    sta a:IRQ_STATUS        ; request IRQ1
spin:
    iny
    lda count
    cmp seen
    beq spin
    sta seen
    sty spins,x
    inx
    cpx #5
    bne next
    .byte $0B               ; trap

irq1:
    inc count
    rti

other:
    rti

VECTORS other, irq1, other, other, reset
