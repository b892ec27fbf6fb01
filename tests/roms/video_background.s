; A 64 x 32-tile background, scrolled, split by a raster interrupt: lines
; 0-99 show scroll (X0, Y0), lines 100-239 scroll (X1, Y1 + 1) onwards (a
; write of register 8 takes effect one row on). The background goes on at the
; first vertical blank and the run stops itself at the fourth, so three whole
; frames of the same picture are drawn.
;
; Colours: background palette p, colour c has the pixel byte p << 4 | c.
; BAT entry at row r, column c: palette c AND 15, tile 256 + ((r + c / 16) AND 7).
; Tile 256 + k, row y, pixel i: colour (i + 2y + k) AND 15.
;
; Zero page (RAM page 0, "ram.bin"): frames seen, raster interrupts seen.
.include "pce.inc"

X0 = $01F3                      ; column 62, fine 3: wraps to column 0 after 63
Y0 = $00F5                      ; row 245: wraps to row 0 at line 11
X1 = $0005
Y1 = $0040
RASTER_LINE = 100
TILES = $1000                   ; tile 256

.segment "ZEROPAGE"
frames:     .res 1
rasters:    .res 1
temp:       .res 1

.segment "CODE"

reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    stz frames
    stz rasters

    VDC_SET 5, $0008            ; display off, vertical-blank interrupt only
    VDC_SET 9, $0010            ; 64 x 32 tiles

    ; Colour e of the background palettes: word e * 2, pixel byte e.
    stz a:VCE_ADDR_LO
    stz a:VCE_ADDR_HI
    clx
@colours:
    txa
    asl a
    sta a:VCE_DATA_LO
    cla
    rol a
    sta a:VCE_DATA_HI
    inx
    bne @colours

    VDC_SET 0, $0000
    st0 #2
    cly                         ; row
@rows:
    clx                         ; column
@columns:
    txa
    lsr a
    lsr a
    lsr a
    lsr a
    sta temp                    ; column / 16
    tya
    clc
    adc temp
    and #7
    sta a:VDC_DL                ; tile 256 + ((row + column / 16) AND 7)
    txa
    asl a
    asl a
    asl a
    asl a
    ora #$01                    ; palette (column AND 15)
    sta a:VDC_DH
    inx
    cpx #64
    bne @columns
    iny
    cpy #32
    bne @rows

    VDC_SET 0, TILES
    st0 #2
    tia tiles, VDC_DL, tiles_end - tiles

    VDC_SET 6, 64 + RASTER_LINE
    VDC_SET 7, X0
    VDC_SET 8, Y0
    VDC_SET 11, $0027           ; 320 pixels: 41 tiles a line
    stz a:IRQ_STATUS            ; a vertical blank that came during the set-up
    cli

    ; The background goes on at a frame's start, so no line is ever drawn
    ; with the scroll of the other part.
@first:
    lda frames
    beq @first
    VDC_SET 5, $008C            ; background, raster and vertical-blank interrupts
idle:
    bra idle

irq1:
    pha
    lda a:VDC_AR
    and #$04
    beq @vblank
    VDC_SET 7, X1
    VDC_SET 8, Y1
    inc rasters
    pla
    rti
@vblank:
    VDC_SET 7, X0
    VDC_SET 8, Y0
    inc frames
    lda frames
    cmp #4
    bne @done
    .byte $0B                   ; trap: stops the run, no message
@done:
    pla
    rti

irq_other:
    rti

; Tile 256 + k: rows 0-7 hold planes 0 and 1, rows 8-15 planes 2 and 3.
.macro TILE_WORD tile, row, plane
    w .set 0
    .repeat 8, pixel
        w .set w | ((((pixel + 2 * (row) + (tile)) & 15) >> (plane)) & 1) << (7 - pixel)
        w .set w | ((((pixel + 2 * (row) + (tile)) & 15) >> (plane + 1)) & 1) << (15 - pixel)
    .endrepeat
    .word w
.endmacro

.segment "RODATA"
tiles:
.repeat 8, tile
    .repeat 8, row
        TILE_WORD tile, row, 0
    .endrepeat
    .repeat 8, row
        TILE_WORD tile, row, 2
    .endrepeat
.endrepeat
tiles_end:

VECTORS irq_other, irq1, irq_other, irq_other, reset
