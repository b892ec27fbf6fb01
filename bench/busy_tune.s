; The busy cartridge with all six PSG channels heard.
TUNE = 1
.include "busy.s"
