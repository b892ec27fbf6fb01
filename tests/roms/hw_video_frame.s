; The frame as the VDC's vertical registers place it. The chip's frame has
; 262 lines (263 with bit 2 of the colour encoder's control) and its raster
; counter runs through the blank; the blank starts on the line after the
; window VDW sets; reading the status clears it and takes back IRQ1. The
; described frame has 241 lines and the compare works only up to 304.
;
; Results in RAM page 0 ("ram.bin"):
;   $00, $01  the status read twice in the first raster interrupt, with a
;             100-line window and the compare at the line after it (164)
;   $02       raster interrupts in four frames, compare 320 (in the blank)
;   $03       the same, compare 326, 262-line frames
;   $04       the same, compare 326, 263-line frames
;   $05, $06  the VDC request in 0x1403 after a blank with I set, and after
;             reading the status then
.include "pce.inc"

.segment "ZEROPAGE"
first:      .res 1
again:      .res 1
count320:   .res 1
count326:   .res 1
count326l:  .res 1
held:       .res 1
after_read: .res 1
frames:     .res 1
rasters:    .res 1
logged:     .res 1              ; bit 7: the first raster interrupt is logged

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    stz frames
    stz rasters
    stz logged
    VDC_SET 12, $0F02           ; VSW 2, VDS 15: the window from line 20
    VDC_SET 13, 99              ; 100 lines
    VDC_SET 14, $0004
    VDC_SET 6, 164
    VDC_SET 5, $0008
    stz a:IRQ_DISABLE
    cli
    ldx #2                      ; the window takes hold from the next frame
    jsr frames_pass
    VDC_SET 5, $000C            ; raster and vertical-blank interrupts
    ldx #2
    jsr frames_pass

    VDC_SET 13, 239             ; 240 lines
    VDC_SET 6, 320
    jsr count_rasters
    sta count320
    VDC_SET 6, 326
    jsr count_rasters
    sta count326
    lda #$04
    sta a:VCE_CR                ; 263 lines
    jsr count_rasters
    sta count326l
    stz a:VCE_CR

    VDC_SET 5, $0008
    sei
@blank:
    lda a:IRQ_STATUS
    and #$02
    beq @blank
    sta held
    lda a:VDC_AR
    lda a:IRQ_STATUS
    and #$07
    sta after_read
    STOP

; Two frames for the registers to take hold, then four counted.
count_rasters:
    ldx #2
    jsr frames_pass
    stz rasters
    ldx #4
    jsr frames_pass
    lda rasters
    rts

frames_pass:                    ; X vertical blanks
    lda frames
@wait:
    cmp frames
    beq @wait
    dex
    bne frames_pass
    rts

irq1:
    pha
    phy
    lda a:VDC_AR
    ldy a:VDC_AR                ; again at once
    bit #$04
    beq @blank
    inc rasters
    bit logged
    bmi @blank
    sta first
    sty again
    dec logged
@blank:
    bit #$20
    beq @done
    inc frames
@done:
    ply
    pla
    rti

other:
    rti

VECTORS other, irq1, other, other, reset
