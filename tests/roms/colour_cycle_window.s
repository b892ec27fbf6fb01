; colour_cycle's picture with the display window set up as the chip wants it
; too (pce.inc's USUAL_WINDOW), so under -hw no overscan shows.
WITH_WINDOW = 1
.include "colour_cycle.s"
