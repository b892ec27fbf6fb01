; The bundled demo cartridge: a scrolling background of diagonal colour bands and a ball that
; bounces around the picture, moved once per frame by the vertical-blank
; interrupt.
.include "pce.inc"

BALL_LEFT   = 32                ; sprite X of picture column 0
BALL_RIGHT  = 32 + 320 - 16
BALL_TOP    = 65                ; sprite Y of picture line 0
BALL_BOTTOM = 65 + 240 - 16

TILE_BASE   = $1000             ; VRAM word address of the background tiles (tile 256)
BALL_BASE   = $3000             ; VRAM word address of the ball's pattern
SAT_BASE    = $7F00             ; sprite attribute table

.segment "ZEROPAGE"
ball_x:     .res 2
ball_y:     .res 2
step_x:     .res 1              ; +1 or -1
step_y:     .res 1
scroll:     .res 2
ptr:        .res 2

.segment "CODE"

reset:
    sei
    csh
    cld
    ldx #$FF
    txs

    ; Colours: background palette 0 and sprite palette 0.
    stz a:VCE_ADDR_LO
    stz a:VCE_ADDR_HI
    tia palette, VCE_DATA_LO, 32
    lda #<256
    sta a:VCE_ADDR_LO
    lda #>256
    sta a:VCE_ADDR_HI
    tia ball_palette, VCE_DATA_LO, 32

    VDC_SET 5, $0000            ; display off while VRAM is filled, increment 1
    VDC_SET 9, $0000            ; 32 x 32 tiles

    ; Background attribute table: tiles 256-259 in a diagonal pattern.
    VDC_SET 0, $0000
    st0 #2
    ldy #0                      ; row
@rows:
    ldx #0                      ; column
@columns:
    tya
    sta ptr
    txa
    clc
    adc ptr
    and #3
    sta a:VDC_DL                ; tile 256 + (column + row) mod 4, palette 0
    lda #$01
    sta a:VDC_DH
    inx
    cpx #32
    bne @columns
    iny
    cpy #32
    bne @rows

    ; Tile patterns.
    VDC_SET 0, TILE_BASE
    st0 #2
    tia tiles, VDC_DL, tiles_end - tiles

    ; The ball's pattern, one 16 x 16 cell.
    VDC_SET 0, BALL_BASE
    st0 #2
    tia ball, VDC_DL, ball_end - ball

    ; Sprite entry 0 and the table address; every other entry stays at Y = 0 (hidden).
    lda #<BALL_LEFT
    sta ball_x
    stz ball_x + 1
    lda #<BALL_TOP
    sta ball_y
    stz ball_y + 1
    lda #1
    sta step_x
    sta step_y
    stz scroll
    stz scroll + 1
    jsr write_ball
    VDC_SET 19, SAT_BASE

    VDC_SET 11, $0027           ; 40 tiles: 320 pixels
    VDC_SET 5, $00C8            ; background, sprites, vertical-blank interrupt
    cli
idle:
    bra idle

; Vertical blank: scroll one pixel and move the ball.
vblank:
    pha
    phx
    lda a:VDC_AR                ; status read, as a game acknowledges the interrupt

    inc scroll
    bne @scrolled
    inc scroll + 1
@scrolled:
    st0 #7
    lda scroll
    sta a:VDC_DL
    lda scroll + 1
    sta a:VDC_DH

    ldx #ball_x
    lda step_x
    jsr move
    lda ball_x + 1
    bne @check_right
    lda ball_x
    cmp #<BALL_LEFT + 1
    bcs @check_right
    lda #1
    sta step_x
@check_right:
    lda ball_x + 1
    cmp #>BALL_RIGHT
    bcc @vertical
    lda ball_x
    cmp #<BALL_RIGHT
    bcc @vertical
    lda #$FF
    sta step_x

@vertical:
    ldx #ball_y
    lda step_y
    jsr move
    lda ball_y
    cmp #BALL_TOP + 1
    bcs @check_bottom
    lda #1
    sta step_y
@check_bottom:
    lda ball_y + 1
    cmp #>BALL_BOTTOM
    bcc @done
    lda ball_y
    cmp #<BALL_BOTTOM
    bcc @done
    lda #$FF
    sta step_y
@done:
    jsr write_ball
    plx
    pla
    rti

; Adds the signed step in A to the 16-bit position at zero-page X.
move:
    sta ptr
    clc
    adc 0, x
    sta 0, x
    lda ptr
    and #$80                    ; the step's sign extended into the high byte
    beq @positive
    lda #$FF
@positive:
    adc 1, x
    sta 1, x
    rts

; Stores the ball's Y, X, pattern and attributes as sprite entry 0.
write_ball:
    VDC_SET 0, SAT_BASE
    st0 #2
    lda ball_y
    sta a:VDC_DL
    lda ball_y + 1
    sta a:VDC_DH
    lda ball_x
    sta a:VDC_DL
    lda ball_x + 1
    sta a:VDC_DH
    lda #<(BALL_BASE / 32)
    sta a:VDC_DL
    lda #>(BALL_BASE / 32)
    sta a:VDC_DH
    stz a:VDC_DL                ; palette 0, 16 x 16
    stz a:VDC_DH
    rts

irq:
    rti

.segment "RODATA"

; Colour words: green in bits 8-6, red in 5-3, blue in 2-0.
.define RGB(r, g, b) (((g) << 6) | ((r) << 3) | (b))
palette:
    .word RGB(0, 0, 2), RGB(7, 0, 0), RGB(7, 3, 0), RGB(7, 7, 0)
    .word RGB(0, 7, 0), RGB(0, 7, 7), RGB(0, 0, 7), RGB(4, 0, 7)
    .word RGB(7, 0, 7), RGB(1, 1, 3), RGB(2, 2, 4), RGB(3, 3, 5)
    .word RGB(4, 4, 6), RGB(5, 5, 7), RGB(6, 6, 7), RGB(7, 7, 7)
ball_palette:
    .word 0, RGB(7, 7, 7), RGB(6, 6, 6), RGB(5, 5, 5)
    .word RGB(4, 4, 4), RGB(3, 3, 3), RGB(2, 2, 2), RGB(1, 1, 1)
    .word 0, 0, 0, 0, 0, 0, 0, RGB(7, 7, 7)

; Tile t (0-3) is split along its diagonal into colours 1 + 2t (upper left)
; and 2 + 2t, as four bit planes (bit 7 = leftmost pixel).
.macro TILE_ROWS t, low, high
    .repeat 8, r
        planes .set 0
        .repeat 8, i
            colour .set 1 + 2 * t + (((i + r) >> 3) & 1)
            planes .set planes | (((colour >> low) & 1) << (7 - i)) | (((colour >> high) & 1) << (15 - i))
        .endrepeat
        .word planes
    .endrepeat
.endmacro
tiles:
.repeat 4, t
    TILE_ROWS t, 0, 1
    TILE_ROWS t, 2, 3
.endrepeat
tiles_end:

; The ball: colour 15 (white) inside a circle, so all four planes are the mask.
ball:
.repeat 4
    .word $07E0, $1FF8, $3FFC, $7FFE, $7FFE, $FFFF, $FFFF, $FFFF
    .word $FFFF, $FFFF, $FFFF, $7FFE, $7FFE, $3FFC, $1FF8, $07E0
.endrepeat
ball_end:

VECTORS irq, vblank, irq, irq, reset
