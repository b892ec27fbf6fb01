; Counts its starts in the backup RAM: maps the backup RAM bank ($F7) at
; $4000, adds one to its byte 0 and copies the new count to RAM byte 0, so a
; host that keeps the backup RAM between runs sees the count go on.
.include "pce.inc"

BRAM = $4000

.segment "ZEROPAGE"
starts:     .res 1

.segment "CODE"
reset:
    sei
    csh
    lda #$F8
    tam #$02                ; MPR1: RAM page 0, for the zero page
    lda #$F7
    tam #$04                ; MPR2: the backup RAM
    inc BRAM
    lda BRAM
    sta starts
forever:
    bra forever
irq:
    rti

VECTORS irq, irq, irq, irq, reset
