; red_screen's picture with the display window set up as the chip wants it
; too (pce.inc's USUAL_WINDOW), so under -hw the whole picture is the window.
WITH_WINDOW = 1
.include "red_screen.s"
