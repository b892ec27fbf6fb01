; A red picture 256 pixels wide: colour 0 of background palette 0 is red,
; the background is on, and every tile is tile 0 (all colour 0). Writes
; $A5 to RAM $2000 once the picture is set up, so a run can tell that the
; cartridge's code ran.
.include "pce.inc"

.segment "CODE"
reset:
    sei
    stz a:VCE_ADDR_LO       ; colour table entry 0
    stz a:VCE_ADDR_HI
    lda #$38                ; red level 7, green 0, blue 0
    sta a:VCE_DATA_LO
    stz a:VCE_DATA_HI
.ifdef WITH_WINDOW
    USUAL_WINDOW
.endif

    lda #5                  ; control: background on
    sta a:VDC_AR
    lda #$80
    sta a:VDC_DL
    stz a:VDC_DH

    lda #11                 ; display width: 32 tiles
    sta a:VDC_AR
    lda #31
    sta a:VDC_DL
    stz a:VDC_DH

    lda #$A5
    sta RAM_BASE
forever:
    bra forever
irq:
    rti

VECTORS irq, irq, irq, irq, reset
