; The interrupt controller's mask and priority.
; 1. With IRQ1 masked, a vertical blank passes: the chip keeps the request
;    (0x1403 shows it, a write there leaves it, as that acknowledges only
;    the timer) and takes it once the mask is cleared; the described
;    controller drops it.
; 2. With I set, the timer and the vertical blank both request; after CLI
;    the chip takes the timer first, the described order takes IRQ1 first.
;    Under the described rules the timer never counts, so the program writes
;    its request into 0x1403 (the chip only acknowledges there).
;
; Results in RAM page 0 ("ram.bin"): $00 0x1403 after the masked vertical
; blank, $01 0x1403 after a write of 0 there, $02 the IRQ1 entries of
; phase 1, $03 entries logged, $10.. the log ('V' IRQ1, 'T' timer).
.include "pce.inc"

.segment "ZEROPAGE"
pending:    .res 1
after_ack:  .res 1
phase1:     .res 1
logged:     .res 1
.res 12
log:        .res 8

.segment "CODE"
reset:
    sei
    ldx #$FF
    txs
    stz logged
    VDC_SET 5, $0008        ; vertical-blank interrupt
    lda #$02
    sta a:IRQ_DISABLE       ; IRQ1 masked
    cli
    jsr frame
    lda a:IRQ_STATUS
    sta pending
    stz a:IRQ_STATUS
    lda a:IRQ_STATUS
    sta after_ack
    VDC_SET 5, $0000        ; no further vertical blanks
    stz a:IRQ_DISABLE       ; a kept request is taken now
    jsr lines
    lda logged
    sta phase1

    sei
    lda #$06
    sta a:IRQ_STATUS        ; described rules: timer and IRQ1 requested
    stz a:TIMER_COUNT       ; reload 0: an underflow every 1024 cycles
    lda #$01
    sta a:TIMER_CTRL
    VDC_SET 5, $0008
    jsr frame
    cli
    jsr lines
    sei
    STOP

; About 82,000 cycles: more than a frame.
frame:
    ldy #64
    ldx #0
:   dex
    bne :-
    dey
    bne :-
    rts

; About 2,600 cycles: several line ends.
lines:
    ldy #2
    ldx #0
:   dex
    bne :-
    dey
    bne :-
    rts

vdc_irq:
    pha
    phx
    lda a:VDC_AR            ; status
    lda #'V'
    bra record

timer_irq:
    pha
    phx
    stz a:TIMER_CTRL
    stz a:IRQ_STATUS        ; acknowledge (described rules: clears every request)
    lda #'T'
record:
    ldx logged
    sta log,x
    inc logged
    st0 #5                  ; no further vertical blanks
    st1 #0
    st2 #0
    plx
    pla
    rti

other:
    rti

VECTORS other, vdc_irq, timer_irq, other, reset
