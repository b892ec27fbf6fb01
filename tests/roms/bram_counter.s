; Counts in the backup RAM as fast as it can: bytes $10-$11 of the page
; ("bram.bin") hold a 16-bit count that depends only on how long the run
; lasted, so two runs of different lengths leave different files.
.include "pce.inc"

.segment "CODE"
reset:
    lda #$F7
    tam #$08                ; MPR3 on the backup RAM: $6000-$7FFF
    stz a:$6010
    stz a:$6011
count:
    inc a:$6010
    bne count
    inc a:$6011
    bra count
irq:
    rti

VECTORS irq, irq, irq, irq, reset
