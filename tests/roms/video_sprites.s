; Sprites of every size, with flips, palettes, overlaps and the edges of the
; line, over a plain background. The table goes into VRAM at $7F00 before the
; display goes on; the run stops itself at the fourth vertical blank.
;
; Colours: background palette 0, colour 0 has the pixel byte $01; sprite
; palette q, colour c has the pixel byte $80 | q << 4 | c (q below 8).
; Patterns: eight cells from $4000 (pattern $200), two to a 16-row band;
; cell m, row y, pixel j has colour (j + y + 3m) AND 15 (0 is transparent).
.include "pce.inc"

PATTERNS = $4000
SAT = $7F00

.segment "ZEROPAGE"
frames:     .res 1

.segment "CODE"

reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    stz frames

    VDC_SET 5, $0008            ; display off, vertical-blank interrupt only
    VDC_SET 9, $0000            ; 32 x 32 tiles

    stz a:VCE_ADDR_LO
    stz a:VCE_ADDR_HI
    lda #$02
    sta a:VCE_DATA_LO
    stz a:VCE_DATA_HI
    ; Sprite colours 256-383: word ($80 | e) * 2.
    stz a:VCE_ADDR_LO
    lda #1
    sta a:VCE_ADDR_HI
    clx
@colours:
    txa
    asl a
    sta a:VCE_DATA_LO
    lda #1
    sta a:VCE_DATA_HI
    inx
    cpx #128
    bne @colours

    ; Every BAT entry: tile 256 (all zero in VRAM), palette 0.
    VDC_SET 0, $0000
    st0 #2
    ldy #4
@bat_pages:
    clx
@bat:
    stz a:VDC_DL
    lda #$01
    sta a:VDC_DH
    inx
    bne @bat
    dey
    bne @bat_pages

    VDC_SET 0, PATTERNS
    st0 #2
    tia cells, VDC_DL, cells_end - cells
    VDC_SET 0, SAT
    st0 #2
    tia table, VDC_DL, table_end - table
    VDC_SET 19, SAT
    VDC_SET 11, $001F           ; 256 pixels: 33 tiles a line

    stz a:IRQ_STATUS            ; a vertical blank that came during the set-up
    cli
@first:
    lda frames
    beq @first
    VDC_SET 5, $00C8            ; background, sprites, vertical-blank interrupt
idle:
    bra idle

irq1:
    pha
    lda a:VDC_AR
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

; Plane \plane of row \row of cell \cell: bit 15 is pixel 0.
.macro CELL_WORD cell, row, plane
    w .set 0
    .repeat 16, pixel
        w .set w | ((((pixel + (row) + 3 * (cell)) & 15) >> (plane)) & 1) << (15 - pixel)
    .endrepeat
    .word w
.endmacro

.segment "RODATA"
cells:
.repeat 8, cell
    .repeat 4, plane
        .repeat 16, row
            CELL_WORD cell, row, plane
        .endrepeat
    .endrepeat
.endrepeat
cells_end:

; Y, X, pattern, attributes.
table:
    .word  65,  32, $200, $0001     ; 0: 16 x 16, palette 1, lines 0-15
    .word 100, 100, $200, $1902     ; 1: 32 x 32 mirrored, palette 2
    .word  70, 200, $200, $A003     ; 2: 16 x 64 upside down, palette 3
    .word 150, 300, $200, $B904     ; 3: 32 x 64 both flips, palette 4
    .word  73,  40, $200, $1005     ; 4: 16 x 32 under entry 0, palette 5
    .word 290, 540, $200, $0006     ; 5: bottom rows and right margin cut off
    .word  60,   0, $200, $0087     ; 6: top rows cut off, left margin; bit 7 set
    .word 120, 544, $200, $0001     ; 7: X out of the line: never drawn
    .word 120, $FFF0, $200, $0001   ; 8: the same
table_end:

VECTORS irq_other, irq1, irq_other, irq_other, reset
