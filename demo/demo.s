; The bundled demo cartridge.
.include "pce.inc"

.segment "CODE"
reset:
    bra reset
irq:
    rti

VECTORS irq, irq, irq, irq, reset
