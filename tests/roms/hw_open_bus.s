; Addresses no device answers: the unused ports of the VDC (1) and the VCE
; (0, 1, 6, 7 for reads), PSG reads, the interrupt controller's 0 and 1, and
; $1800-$1FFF. The chip reads the last byte on the bus there and ignores
; writes; the described rules stop at the first ($0001, stored at $E100)
; with the PC after the store ($E103). Then 64 fresh addresses, so the
; debug log's list of them has to stop.
;
; Results in RAM page 0 ("ram.bin"): $00-$05 what the six reads returned,
; $06 $A5 once everything ran.
.include "pce.inc"

.segment "CODE"
.org $E000
reset:
    sei
    ldx #$FF
    txs
    lda #$5A
    jmp unanswered

    .res $E100 - *, $EA
unanswered:
    sta a:$0001             ; VDC port 1
    lda #$00
    lda a:$0001             ; the bus still holds $5A
    sta $00
    lda #$C3
    sta a:$0406             ; VCE port 6
    lda a:$0400             ; VCE control cannot be read
    sta $01
    lda #$96
    sta a:$0800             ; PSG channel select
    lda a:$0805             ; the PSG cannot be read
    sta $02
    lda #$3C
    sta a:$1C00
    lda a:$1FFF
    sta $03
    lda #$69
    sta a:$1401             ; interrupt controller, no register
    lda a:$1400
    sta $04
    lda a:$1800
    lda a:$1800             ; named once in the log
    sta $05

    ldx #0
fresh:
    lda $1D00,x
    inx
    cpx #64
    bne fresh

    lda #$A5
    sta $06
    STOP

irq:
    rti

VECTORS irq, irq, irq, irq, reset
