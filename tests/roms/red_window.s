; red_screen's picture, 256 red pixels, with the display window set up as
; the chip wants it too (the described rules ignore these registers): sync
; and start of the usual 5.37 MHz line (HSW 2, HDS 2), 240 lines from the
; usual first one (VSW 2, VDS 15), so under -hw the whole picture is the
; window and no overscan shows. Writes $A5 to RAM $2000 once it is set up.
.include "pce.inc"

.segment "CODE"
reset:
    sei
    stz a:VCE_ADDR_LO       ; colour table entry 0
    stz a:VCE_ADDR_HI
    lda #$38                ; red level 7, green 0, blue 0
    sta a:VCE_DATA_LO
    stz a:VCE_DATA_HI
    VDC_SET 10, $0202
    VDC_SET 11, 31          ; 32 tiles
    VDC_SET 12, $0F02
    VDC_SET 13, 239
    VDC_SET 5, $0080        ; background on
    lda #$A5
    sta RAM_BASE
forever:
    bra forever
irq:
    rti

VECTORS irq, irq, irq, irq, reset
