; Loops forever on one instruction: a cartridge that loads and runs without
; touching any device.
.include "pce.inc"

.segment "CODE"
reset:
    bra reset
irq:
    rti

VECTORS irq, irq, irq, irq, reset
