; The bundled demo cartridge: what the console can do, in one screen.
;
;   title       "ORBEK" in big letters, each pixel of the cartridge's own
;               8 x 8 font one tile, and lines of text in that font
;   split       a raster interrupt (the VDC's line compare) splits the picture
;               into three bands: the title stands still, the hills scroll
;               slowly, the ground fast
;   sprites     orbs of 16 x 16, 16 x 32, 32 x 32 and 32 x 64 pixels and two
;               fish, mirrored by either flip, moving along sine curves
;   tune        three PSG channels, each with its own waveform, stepped from
;               the vertical-blank interrupt, and a falling "zap" on button I
;   pad         H connects the pad (the console's rule), Run starts; then the
;               arrows swim a fish of your own and button I plays the zap
;
; All timing comes from the vertical-blank interrupt; the main program only
; waits. The display and interrupt registers are also set the way the real
; console needs them, so the demo looks the same with the chips' rules (-hw).
;
; RAM page 0: the zero-page variables below from $2000, and from $2200 the
; periods the tune last wrote to its voices.
; VRAM map, in 16-bit words:
;   $0000-$07FF  background attribute table, 64 x 32 tiles
;   $1000-$11AF  font tiles (256 + glyph number): space, A-Z
;   $1200-$127F  scene tiles: big-letter block, sky, star, hills, ground
;   $4000-$45FF  sprite patterns
;   $7F00-$7FFF  sprite attribute table, 64 entries of 4 words
.include "pce.inc"

; ---- Names -----------------------------------------------------------------

; VDC registers.
VDC_MAWR    = 0                 ; VRAM write address
VDC_VWR     = 2                 ; VRAM data
VDC_CR      = 5                 ; control
VDC_RCR     = 6                 ; raster compare: 64 + display line
VDC_BXR     = 7                 ; background X scroll
VDC_BYR     = 8                 ; background Y scroll
VDC_MWR     = 9                 ; virtual-screen size
VDC_HSR     = 10                ; horizontal sync width, display start
VDC_HDR     = 11                ; display width in tiles - 1
VDC_VPR     = 12                ; vertical sync width, display start
VDC_VDW     = 13                ; display lines - 1
VDC_VCR     = 14                ; lines after the display
VDC_DCR     = 15                ; DMA control
VDC_SATB    = 19                ; sprite attribute table address

CR_RASTER_IRQ   = $04
CR_VBLANK_IRQ   = $08
CR_SPRITES      = $40
CR_BACKGROUND   = $80
MWR_64X32       = $0010
DCR_SATB_REPEAT = $10           ; copy the sprite table at every blank

ST_RASTER   = $04               ; status bits
ST_VBLANK   = $20

; Sprite attribute bits.
SPR_FRONT   = $0080             ; in front of the background
SPR_WIDE    = $0100             ; 32 pixels wide
SPR_FLIP_X  = $0800
SPR_TALL32  = $1000             ; 32 rows
SPR_TALL64  = $2000             ; 64 rows
SPR_FLIP_Y  = $8000

; A sine wave of 256 steps, 1 to 255 around 128 (Bhaskara's approximation).
.define SINE(i) (128 + (1 - 2 * (((i) >> 7) & 1)) * (127 * 16 * ((i) & 127) * (128 - ((i) & 127)) / (5 * 16384 - 4 * ((i) & 127) * (128 - ((i) & 127)))))

; Sprite coordinates of the picture's top left pixel.
SPRITE_LEFT = 32
SPRITE_TOP  = 64

; VRAM.
BAT         = $0000
FONT_TILES  = $1000             ; tile 256
FONT_TILE   = FONT_TILES / 16
SCENE_TILES = $1200
BLOCK_TILE  = SCENE_TILES / 16
SKY_TILE    = BLOCK_TILE + 1
STAR_TILE   = BLOCK_TILE + 2
HILLTOP_TILE = BLOCK_TILE + 3
HILL_TILE   = BLOCK_TILE + 4
GRASS_TILE  = BLOCK_TILE + 5
SOIL_TILE   = BLOCK_TILE + 6    ; and SOIL_TILE + 1, the darker one
ORB16       = $4000             ; sprite patterns, each at a multiple of its size
FISH        = $4040
ORB16X32    = $4100
ORB32       = $4200
ORB32X64    = $4400
SAT         = $7F00

; Background palettes (colour 0 of each is the shared sky colour).
PAL_TEXT    = 0
PAL_PROMPT  = 1
PAL_LETTERS = 2
PAL_LAND    = 3

; The picture's bands, in tile rows of the 40 x 30 screen.
BIG_ROW     = 2                 ; "ORBEK", 7 rows high
BIG_COLUMN  = 3                 ; five letters of 5 columns, 2 apart
HILLS_ROW   = 16
GROUND_ROW  = 22
RCR_HILLS   = 64 + 8 * HILLS_ROW
RCR_GROUND  = 64 + 8 * GROUND_ROW

; PSG channels (the tune on 1-3, the zap on 4; channel 0 is left unused).
VOICES      = 3
FIRST_VOICE = 1
ZAP_CHANNEL = 4
STEP_FRAMES = 8                 ; frames per step of the tune
PSG_ON      = $80
PSG_DIRECT  = $40

; Pad bits as the demo keeps them: 1 = pressed.
PAD_UP      = $01
PAD_RIGHT   = $02
PAD_DOWN    = $04
PAD_LEFT    = $08
PAD_I       = $10
PAD_RUN     = $80

; The player's fish and the moving sprites.
MOVERS      = 6                 ; sprite entries 1 to 6
SHIP_SPEED  = 2
SHIP_MIN_X  = 0
SHIP_MAX_X  = 320 - 16
SHIP_MIN_Y  = 8 * HILLS_ROW
SHIP_MAX_Y  = 240 - 16
; A mover's descriptor, 16 bytes (see movers).
MOVER_Y       = 0               ; Y curve: base (word), speed, shift
MOVER_SPEED_Y = 2
MOVER_SHIFT_Y = 3
MOVER_X       = 4               ; X curve: the same
MOVER_SPEED_X = 6
MOVER_PATTERN = 8
MOVER_ATTR    = 10
MOVER_FACING  = 12              ; 1: mirrored while moving left
MOVER_START_X = 13              ; the phases at the start
MOVER_START_Y = 14

.segment "ZEROPAGE"
tick:       .res 2              ; frames since the start
hills_x:    .res 2              ; scroll of each band
ground_x:   .res 2
next_split: .res 1              ; 0: the hills come next, 1: the ground
pad:        .res 1              ; held now
pad_new:    .res 1              ; pressed since the last frame
started:    .res 1              ; Run has been pressed
ship_x:     .res 2              ; the player's fish, picture pixels
ship_y:     .res 2
ship_attr:  .res 2
phase_x:    .res MOVERS         ; positions along the sine curves
phase_y:    .res MOVERS
song_at:    .res 1              ; offset of the next step in the song
step_wait:  .res 1              ; frames until it
volume:     .res VOICES
zap_time:   .res 1              ; frames of the zap left
zap_period: .res 2
status:     .res 1              ; the VDC status at the interrupt
ptr:        .res 2
temp:       .res 2

; The tune's state that a listener can read from a RAM dump: RAM page 0
; from $2200 (offset $200).
.segment "BSS"
period:     .res 2 * VOICES     ; the period last written to each voice, low byte first

; ---- Start -----------------------------------------------------------------

.segment "CODE"

reset:
    sei
    csh                         ; full CPU speed
    cld
    ldx #$FF
    txs
    lda #$FF                    ; I/O page at $0000, RAM page 0 at $2000
    tam #$01
    lda #$F8
    tam #$02
    lda #$05                    ; only the VDC may interrupt
    sta a:IRQ_DISABLE
    stz a:TIMER_CTRL
    stz RAM_BASE                ; clear the RAM page: zero page and all
    tii RAM_BASE, RAM_BASE + 1, $1FFF

    jsr init_video
    jsr init_sound
    lda #<(152 + SPRITE_LEFT)
    sta ship_x
    lda #<(176 + SPRITE_TOP)
    sta ship_y
    lda #>(176 + SPRITE_TOP)
    sta ship_y + 1
    lda #<SPR_FRONT
    sta ship_attr
    lda #1
    sta step_wait
    ldx #0                      ; where the movers start
    ldy #0
@mover:
    lda movers + MOVER_START_X, y
    sta phase_x, x
    lda movers + MOVER_START_Y, y
    sta phase_y, x
    tya
    clc
    adc #16
    tay
    inx
    cpx #MOVERS
    bne @mover

    VDC_SET VDC_CR, CR_BACKGROUND | CR_SPRITES | CR_VBLANK_IRQ | CR_RASTER_IRQ
    cli
idle:
    bra idle

; ---- Video set-up ----------------------------------------------------------

; Sets the VRAM write address and selects the data register.
.macro VRAM_AT address
    VDC_SET VDC_MAWR, address
    st0 #VDC_VWR
.endmacro

; One background attribute entry: the tile in A, palette pal.
.macro PUT_TILE pal
    sta a:VDC_DL
    lda #(pal << 4) | 1         ; every tile here lies in 256-511
    sta a:VDC_DH
.endmacro

init_video:
    VDC_SET VDC_CR, 0           ; display off while VRAM is filled
    VDC_SET VDC_MWR, MWR_64X32
    VDC_SET VDC_VPR, $0F02      ; sync 2 lines, display from 15 lines later
    VDC_SET VDC_VDW, 239
    VDC_SET VDC_VCR, 4
    VDC_SET VDC_HSR, $0402      ; sync 2, start 4: the window at the picture's left edge
    VDC_SET VDC_HDR, 39         ; 40 tiles: 320 pixels
    VDC_SET VDC_BXR, 0
    VDC_SET VDC_BYR, 0
    VDC_SET VDC_DCR, DCR_SATB_REPEAT
    VDC_SET VDC_RCR, RCR_HILLS
    lda #$01                    ; the dot clock for 320 pixels
    sta a:VCE_CR

    stz a:VCE_ADDR_LO           ; colours
    stz a:VCE_ADDR_HI
    tia background_colours, VCE_DATA_LO, background_colours_end - background_colours
    lda #<256
    sta a:VCE_ADDR_LO
    lda #>256
    sta a:VCE_ADDR_HI
    tia sprite_colours, VCE_DATA_LO, sprite_colours_end - sprite_colours

    VRAM_AT SCENE_TILES
    tia scene_tiles, VDC_DL, scene_tiles_end - scene_tiles
    VRAM_AT ORB16
    tia orb16, VDC_DL, orb16_end - orb16
    VRAM_AT FISH
    tia fish, VDC_DL, fish_end - fish
    VRAM_AT ORB16X32
    tia orb16x32, VDC_DL, orb16x32_end - orb16x32
    VRAM_AT ORB32
    tia orb32, VDC_DL, orb32_end - orb32
    VRAM_AT ORB32X64
    tia orb32x64, VDC_DL, orb32x64_end - orb32x64

    ; The sprite table: every entry hidden until the first blank writes it.
    VRAM_AT SAT
    ldx #0
@sat:
    stz a:VDC_DL
    stz a:VDC_DH
    stz a:VDC_DL
    stz a:VDC_DH
    inx
    bne @sat
    VDC_SET VDC_SATB, SAT

    jsr load_font
    jsr draw_sky
    jsr draw_title
    jsr draw_land
    ldx #<title_texts
    ldy #>title_texts
    jmp put_texts

; The font's rows become plane 0 of tiles 256 on: its pixels have colour 1.
load_font:
    VRAM_AT FONT_TILES
    lda #<font
    sta ptr
    lda #>font
    sta ptr + 1
    ldx #GLYPHS
@glyph:
    ldy #0
@row:
    lda (ptr), y
    sta a:VDC_DL
    stz a:VDC_DH
    iny
    cpy #8
    bne @row
    ldy #8                      ; planes 2 and 3 empty
@empty:
    stz a:VDC_DL
    stz a:VDC_DH
    dey
    bne @empty
    lda ptr
    clc
    adc #8
    sta ptr
    bcc @next
    inc ptr + 1
@next:
    dex
    bne @glyph
    rts

; The whole attribute table: sky, with a star here and there.
draw_sky:
    VRAM_AT BAT
    ldy #0                      ; row
@rows:
    ldx #0                      ; column
@columns:
    txa                         ; a star where (7 x column + 5 x row) mod 32 = 0
    asl a
    asl a
    asl a
    stx temp
    sec
    sbc temp
    sta temp
    tya
    asl a
    asl a
    sty temp + 1
    clc
    adc temp + 1
    clc
    adc temp
    and #31
    beq @star
    lda #<SKY_TILE
    bra @put
@star:
    lda #<STAR_TILE
@put:
    PUT_TILE PAL_TEXT
    inx
    cpx #64
    bne @columns
    iny
    cpy #32
    bne @rows
    rts

; "ORBEK": each of the glyph's 5 x 7 pixels is a block tile.
draw_title:
    stz temp                    ; glyph row
@row:
    lda temp                    ; write address: row (BIG_ROW + r) x 64 + BIG_COLUMN
    clc
    adc #BIG_ROW
    stz ptr + 1
    ldx #6
@times64:
    asl a
    rol ptr + 1
    dex
    bne @times64
    adc #BIG_COLUMN
    st0 #VDC_MAWR
    sta a:VDC_DL
    lda ptr + 1
    sta a:VDC_DH
    st0 #VDC_VWR
    ldx #0                      ; letter
@letter:
    lda big_letters, x          ; glyph number x 8 + row
    asl a
    asl a
    asl a
    ora temp
    tay
    lda font, y
    asl a                       ; the glyph's columns are bits 6 to 2
    sta temp + 1
    ldy #5
@pixel:
    asl temp + 1
    bcc @sky
    lda #<BLOCK_TILE
    PUT_TILE PAL_LETTERS
    bra @pixel_done
@sky:
    lda #<SKY_TILE
    PUT_TILE PAL_TEXT
@pixel_done:
    dey
    bne @pixel
    cpx #4
    beq @letter_done
    lda #<SKY_TILE              ; the gap to the next letter
    PUT_TILE PAL_TEXT
    lda #<SKY_TILE
    PUT_TILE PAL_TEXT
@letter_done:
    inx
    cpx #5
    bne @letter
    inc temp
    lda temp
    cmp #7
    bne @row
    rts

; Hills along a height profile, and the ground: grass, then a checker of soil.
draw_land:
    VRAM_AT BAT + 64 * HILLS_ROW
    ldy #HILLS_ROW
@rows:
    ldx #0
@columns:
    cpy #GROUND_ROW
    beq @grass
    bcs @soil
    tya
    sec
    sbc #HILLS_ROW
    cmp hill_top, x
    bcc @sky
    beq @top
    lda #<HILL_TILE
    bra @put
@top:
    lda #<HILLTOP_TILE
    bra @put
@grass:
    lda #<GRASS_TILE
    bra @put
@soil:
    txa                         ; 16-pixel squares: (column / 2 + row) mod 2
    lsr a
    sta temp
    tya
    clc
    adc temp
    and #1
    clc
    adc #<SOIL_TILE
    bra @put
@sky:
    lda #<SKY_TILE
    PUT_TILE PAL_TEXT
    bra @next
@put:
    PUT_TILE PAL_LAND
@next:
    inx
    cpx #64
    bne @columns
    iny
    cpy #32
    bne @rows
    rts

; Writes the texts of the list at (Y:X): each a BAT address word, a palette
; and a string ending in 0; the list ends with address $FFFF.
put_texts:
    stx ptr
    sty ptr + 1
@text:
    ldy #1
    lda (ptr), y
    cmp #$FF
    beq @done
    st0 #VDC_MAWR
    sta temp                    ; high byte
    dey
    lda (ptr), y
    sta a:VDC_DL
    lda temp
    sta a:VDC_DH
    st0 #VDC_VWR
    ldy #2
    lda (ptr), y                ; palette in the entry's high nibble
    sta temp
    iny
@char:
    lda (ptr), y
    beq @end
    cmp #' '
    beq @space
    sec
    sbc #'A' - 1                ; glyph 1 is A
    bra @put
@space:
    lda #0
@put:
    sta a:VDC_DL
    lda temp
    sta a:VDC_DH
    iny
    bra @char
@end:
    iny                         ; past the 0
    tya
    clc
    adc ptr
    sta ptr
    bcc @text
    inc ptr + 1
    bra @text
@done:
    rts

; ---- Sound set-up ----------------------------------------------------------

init_sound:
    lda #$FF
    sta a:PSG_BAL               ; full volume both sides
    ldx #0
@channel:
    txa
    clc
    adc #FIRST_VOICE
    sta a:PSG_CH
    lda #$FF
    sta a:PSG_CHBAL
    lda #PSG_DIRECT             ; direct mode on and off: the waveform index goes to 0
    sta a:PSG_CTRL
    stz a:PSG_CTRL
    txa                         ; waveform x: 32 samples at waves + 32x
    asl a
    asl a
    asl a
    asl a
    asl a
    tay
    lda #32
    sta temp
@sample:
    lda waves, y
    sta a:PSG_DATA
    iny
    dec temp
    bne @sample
    inx
    cpx #VOICES + 1             ; the voices and the zap
    bne @channel
    rts

; ---- Interrupts ------------------------------------------------------------

; IRQ1, from the VDC: the raster split or the vertical blank.
vdc_irq:
    pha
    phx
    phy
    lda a:VDC_AR                ; the status; reading it answers the interrupt
    sta status
    and #ST_RASTER
    beq @blank
    jsr split
@blank:
    lda status
    and #ST_VBLANK
    beq @done
    jsr frame
@done:
    ply
    plx
    pla
    rti

; A band starts: its scroll, and the line of the next split.
split:
    lda next_split
    bne @ground
    st0 #VDC_BXR
    lda hills_x
    sta a:VDC_DL
    lda hills_x + 1
    sta a:VDC_DH
    VDC_SET VDC_RCR, RCR_GROUND
    inc next_split
    rts
@ground:
    st0 #VDC_BXR
    lda ground_x
    sta a:VDC_DL
    lda ground_x + 1
    sta a:VDC_DH
    VDC_SET VDC_RCR, RCR_HILLS
    stz next_split
    rts

; The vertical blank: everything that happens once a frame.
frame:
    VDC_SET VDC_BXR, 0          ; the title band does not scroll
    stz next_split
    inc tick
    bne @ticked
    inc tick + 1
@ticked:
    lda tick + 1                ; hills: half a pixel a frame
    lsr a
    sta hills_x + 1
    lda tick
    ror a
    sta hills_x
    lda tick                    ; ground: two pixels a frame
    asl a
    sta ground_x
    lda tick + 1
    rol a
    sta ground_x + 1
    jsr read_pad
    jsr play_ship
    jsr move_sprites
    jsr play_tune
    jmp play_zap

; ---- The pad ---------------------------------------------------------------

; pad = the buttons held (1 = pressed), pad_new = those pressed just now.
read_pad:
    lda #$01                    ; select line 1: the directions
    sta a:JOYPAD
    pha                         ; give the pad a moment
    pla
    lda a:JOYPAD
    eor #$0F
    and #$0F
    sta temp
    stz a:JOYPAD                ; select line 0: I, II, Select, Run
    pha
    pla
    lda a:JOYPAD
    eor #$0F
    and #$0F
    asl a
    asl a
    asl a
    asl a
    ora temp
    tax
    eor pad
    sta temp
    txa
    and temp
    sta pad_new
    stx pad
    rts

; Run starts the demo; then the arrows move the player's fish.
play_ship:
    lda started
    bne @moving
    lda pad_new
    and #PAD_RUN
    beq @done
    inc started
    ldx #<play_texts
    ldy #>play_texts
    jmp put_texts
@moving:
    lda pad
    and #PAD_LEFT
    beq @right
    lda ship_x + 1              ; left, down to the picture's edge
    bne @go_left
    lda ship_x
    cmp #<(SHIP_MIN_X + SPRITE_LEFT + SHIP_SPEED)
    bcc @right
@go_left:
    lda ship_x
    sec
    sbc #SHIP_SPEED
    sta ship_x
    bcs @face_left
    dec ship_x + 1
@face_left:
    lda #>(SPR_FRONT | SPR_FLIP_X)
    sta ship_attr + 1
@right:
    lda pad
    and #PAD_RIGHT
    beq @up
    lda ship_x + 1
    beq @go_right
    lda ship_x
    cmp #<(SHIP_MAX_X + SPRITE_LEFT - SHIP_SPEED + 1)
    bcs @up
@go_right:
    lda ship_x
    clc
    adc #SHIP_SPEED
    sta ship_x
    bcc @face_right
    inc ship_x + 1
@face_right:
    stz ship_attr + 1
@up:
    lda pad
    and #PAD_UP
    beq @down
    ; y stays between SHIP_MIN_Y and SHIP_MAX_Y (plus SPRITE_TOP: $C0 to $120)
    lda ship_y + 1
    bne @go_up
    lda ship_y
    cmp #<(SHIP_MIN_Y + SPRITE_TOP + SHIP_SPEED)
    bcc @down
@go_up:
    lda ship_y
    sec
    sbc #SHIP_SPEED
    sta ship_y
    bcs @down
    dec ship_y + 1
@down:
    lda pad
    and #PAD_DOWN
    beq @done
    lda ship_y + 1
    beq @go_down
    lda ship_y
    cmp #<(SHIP_MAX_Y + SPRITE_TOP - SHIP_SPEED + 1)
    bcs @done
@go_down:
    lda ship_y
    clc
    adc #SHIP_SPEED
    sta ship_y
    bcc @done
    inc ship_y + 1
@done:
    rts

; ---- Sprites ---------------------------------------------------------------

; Writes the sprite table's first entries: the player's fish (hidden until
; Run), then the movers, each along two sine curves: position = base +
; sine(phase) / 2^shift, the phases stepping by their speeds every frame.
move_sprites:
    VRAM_AT SAT
    lda started
    bne @ship
    ldx #4                      ; entry 0 all zero: not shown
@hidden:
    stz a:VDC_DL
    stz a:VDC_DH
    dex
    bne @hidden
    bra @movers
@ship:
    lda ship_y
    sta a:VDC_DL
    lda ship_y + 1
    sta a:VDC_DH
    lda ship_x
    sta a:VDC_DL
    lda ship_x + 1
    sta a:VDC_DH
    lda #<(FISH / 32)
    sta a:VDC_DL
    lda #>(FISH / 32)
    sta a:VDC_DH
    lda ship_attr
    sta a:VDC_DL
    lda ship_attr + 1
    sta a:VDC_DH

@movers:
    ldx #0
@mover:
    txa                         ; descriptor: movers + 16 x
    asl a
    asl a
    asl a
    asl a
    tay
    lda phase_x, x
    clc
    adc movers + MOVER_SPEED_X, y
    sta phase_x, x
    lda phase_y, x
    clc
    adc movers + MOVER_SPEED_Y, y
    sta phase_y, x

    lda phase_y, x              ; Y
    jsr along_curve_y
    lda phase_x, x              ; X
    jsr along_curve_x
    lda movers + MOVER_PATTERN, y
    sta a:VDC_DL
    lda movers + MOVER_PATTERN + 1, y
    sta a:VDC_DH
    lda movers + MOVER_ATTR, y
    sta a:VDC_DL
    lda movers + MOVER_FACING, y
    beq @attr_high
    lda phase_x, x              ; moving left while the phase is in 64-191
    sec
    sbc #64
    and #$80
    eor #$80
    lsr a
    lsr a
    lsr a
    lsr a                       ; $08: the flip's bit in the high byte
@attr_high:
    ora movers + MOVER_ATTR + 1, y
    sta a:VDC_DH
    inx
    cpx #MOVERS
    bne @mover
    rts

; Stores base + sine(A) >> shift into the VRAM data port, from the
; descriptor at movers + Y: the Y fields, or the X fields 4 bytes on.
along_curve_y:
    phy
    bra along_curve
along_curve_x:
    phy
    sta temp
    tya
    clc
    adc #MOVER_X - MOVER_Y
    tay
    lda temp
along_curve:
    phx
    tax
    lda sine, x
    ldx movers + MOVER_SHIFT_Y, y
    beq @shifted
@shift:
    lsr a
    dex
    bne @shift
@shifted:
    clc
    adc movers + MOVER_Y, y
    sta a:VDC_DL
    lda movers + MOVER_Y + 1, y
    adc #0
    sta a:VDC_DH
    plx
    ply
    rts

; ---- The tune --------------------------------------------------------------

; Every STEP_FRAMES frames the next step of the song starts its notes; every
; frame each voice's volume falls towards its floor.
play_tune:
    dec step_wait
    bne @envelope
    lda #STEP_FRAMES
    sta step_wait
    ldx #0
@voice:
    ldy song_at
    lda song, y
    beq @held                   ; 0: the note goes on
    jsr start_note
@held:
    inc song_at
    inx
    cpx #VOICES
    bne @voice
    lda song_at
    cmp #song_end - song
    bne @envelope
    stz song_at
@envelope:
    ldx #0
@fade:
    lda volume, x
    cmp voice_floor, x
    bcc @volume                 ; silent before its first note
    beq @volume
    dec volume, x
@volume:
    txa
    clc
    adc #FIRST_VOICE
    sta a:PSG_CH
    lda volume, x
    ora #PSG_ON
    sta a:PSG_CTRL
    inx
    cpx #VOICES
    bne @fade
    rts

; Voice X plays note A (1 = C2): its period, and the voice's loudest volume.
start_note:
    phx
    asl a
    tay
    txa
    clc
    adc #FIRST_VOICE
    sta a:PSG_CH
    lda voice_peak, x
    sta volume, x
    txa
    asl a
    tax
    lda note_periods - 2, y
    sta period, x
    sta a:PSG_FREQ_LO
    lda note_periods - 1, y
    sta period + 1, x
    sta a:PSG_FREQ_HI
    plx
    rts

; Button I: a tone falling for ZAP_FRAMES frames on its own channel.
ZAP_FRAMES = 16
ZAP_START  = 120
ZAP_FALL   = 24
play_zap:
    lda #ZAP_CHANNEL
    sta a:PSG_CH
    lda started
    beq @sounding
    lda pad_new
    and #PAD_I
    beq @sounding
    lda #ZAP_FRAMES
    sta zap_time
    lda #<ZAP_START
    sta zap_period
    lda #>ZAP_START
    sta zap_period + 1
@sounding:
    lda zap_time
    beq @off
    dec zap_time
    lda zap_period
    sta a:PSG_FREQ_LO
    clc
    adc #ZAP_FALL
    sta zap_period
    lda zap_period + 1
    sta a:PSG_FREQ_HI
    adc #0
    sta zap_period + 1
    lda zap_time
    asl a
    ora #PSG_ON
    sta a:PSG_CTRL
    rts
@off:
    stz a:PSG_CTRL
    rts

; No other interrupt is enabled.
other_irq:
    rti

; ---- Data ------------------------------------------------------------------

.segment "RODATA"

; Colour words: green in bits 8-6, red in 5-3, blue in 2-0.
.define RGB(r, g, b) (((g) << 6) | ((r) << 3) | (b))
SKY = RGB(0, 0, 2)
background_colours:
    ; PAL_TEXT: white text, stars
    .word SKY, RGB(7, 7, 7), RGB(3, 3, 5), RGB(6, 6, 7), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    ; PAL_PROMPT: yellow text
    .word SKY, RGB(7, 6, 0), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    ; PAL_LETTERS: the block's face, lit edge and shadow
    .word SKY, RGB(7, 3, 0), RGB(7, 6, 2), RGB(4, 1, 0), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    ; PAL_LAND: greens of the hills, browns of the soil
    .word SKY, RGB(0, 5, 1), RGB(3, 7, 2), RGB(0, 3, 1), RGB(5, 3, 1), RGB(3, 2, 0), 0, 0
    .word 0, 0, 0, 0, 0, 0, 0, 0
background_colours_end:

; Sprite palette of an orb: colour 1 (its highlight) to 15 (its rim), from
; near white through the colour (r, g, b) to dark.
.macro ORB_COLOURS red, green, blue
    .word 0
    .repeat 15, k
        SHADE red, k + 1
        shade_red .set shade
        SHADE green, k + 1
        shade_green .set shade
        SHADE blue, k + 1
        .word RGB(shade_red, shade_green, shade)
    .endrepeat
.endmacro
; One component of colour k: the base level times (18 - k) / 12, held to 7,
; plus a white highlight for colours 1 and 2.
.macro SHADE base, k
    shade .set (base) * (18 - (k)) / 12 + ((k) < 3) * (3 - (k)) * 2
    shade .set shade - (shade > 7) * (shade - 7)
.endmacro
sprite_colours:
    ; 0: the player's fish: body, fins, eye, belly
    .word 0, RGB(7, 6, 0), RGB(7, 3, 0), RGB(0, 0, 0), RGB(7, 7, 5), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    ORB_COLOURS 4, 0, 6         ; 1: violet
    ORB_COLOURS 7, 1, 1         ; 2: red
    ORB_COLOURS 1, 6, 1         ; 3: green
    ORB_COLOURS 1, 3, 7         ; 4: blue
    ; 5, 6: two more fish
    .word 0, RGB(7, 4, 0), RGB(7, 0, 2), RGB(0, 0, 0), RGB(7, 7, 7), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .word 0, RGB(0, 6, 7), RGB(0, 3, 5), RGB(0, 0, 0), RGB(6, 7, 7), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
sprite_colours_end:

; What starts on the screen, and what Run puts in place of the prompt.
.macro TEXT row, column, pal, string
    .word BAT + 64 * (row) + (column)
    .byte (pal) << 4 | 1
    .byte string, 0
.endmacro
title_texts:
    TEXT 11, 7, PAL_TEXT,   "THE BUNDLED DEMO CARTRIDGE"
    TEXT 13, 7, PAL_PROMPT, "PRESS H TO CONNECT THE PAD"
    TEXT 14, 7, PAL_PROMPT, "     THEN RUN TO START    "
    .word $FFFF
play_texts:
    TEXT 13, 7, PAL_PROMPT, "   ARROWS MOVE YOUR FISH  "
    TEXT 14, 7, PAL_PROMPT, "   BUTTON I PLAYS A ZAP   "
    .word $FFFF

; The font: glyph 0 is the space, 1-26 are A-Z; each 5 x 7, in bits 6 to 2
; of rows 0 to 6 (so text has a column and a row of space around it).
.macro GLYPH r0, r1, r2, r3, r4, r5, r6
    FONT_ROW r0
    FONT_ROW r1
    FONT_ROW r2
    FONT_ROW r3
    FONT_ROW r4
    FONT_ROW r5
    FONT_ROW r6
    .byte 0
.endmacro
.macro FONT_ROW s
    .byte ((.strat(s, 0) = '#') << 6) | ((.strat(s, 1) = '#') << 5) | ((.strat(s, 2) = '#') << 4) | ((.strat(s, 3) = '#') << 3) | ((.strat(s, 4) = '#') << 2)
.endmacro
font:
    GLYPH ".....", ".....", ".....", ".....", ".....", ".....", "....."  ; space
    GLYPH ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"  ; A
    GLYPH "####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."  ; B
    GLYPH ".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."  ; C
    GLYPH "####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."  ; D
    GLYPH "#####", "#....", "#....", "####.", "#....", "#....", "#####"  ; E
    GLYPH "#####", "#....", "#....", "####.", "#....", "#....", "#...."  ; F
    GLYPH ".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"  ; G
    GLYPH "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"  ; H
    GLYPH ".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."  ; I
    GLYPH "..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."  ; J
    GLYPH "#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"  ; K
    GLYPH "#....", "#....", "#....", "#....", "#....", "#....", "#####"  ; L
    GLYPH "#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"  ; M
    GLYPH "#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"  ; N
    GLYPH ".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."  ; O
    GLYPH "####.", "#...#", "#...#", "####.", "#....", "#....", "#...."  ; P
    GLYPH ".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"  ; Q
    GLYPH "####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"  ; R
    GLYPH ".####", "#....", "#....", ".###.", "....#", "....#", "####."  ; S
    GLYPH "#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."  ; T
    GLYPH "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."  ; U
    GLYPH "#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."  ; V
    GLYPH "#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."  ; W
    GLYPH "#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"  ; X
    GLYPH "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."  ; Y
    GLYPH "#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"  ; Z
GLYPHS = (* - font) / 8

; The glyphs of the big title.
big_letters:
    .byte 'O' - 'A' + 1, 'R' - 'A' + 1, 'B' - 'A' + 1, 'E' - 'A' + 1, 'K' - 'A' + 1

; An 8 x 8 tile whose pixel in row r, column i has the colour number the
; expression gives.
.macro TILE colour
    .repeat 2, pair             ; planes 0 and 1, then 2 and 3
        .repeat 8, r
            tile_planes .set 0
            .repeat 8, i
                tile_colour .set colour
                tile_planes .set tile_planes | (((tile_colour >> (2 * pair)) & 1) << (7 - i)) | (((tile_colour >> (2 * pair + 1)) & 1) << (15 - i))
            .endrepeat
            .word tile_planes
        .endrepeat
    .endrepeat
.endmacro
scene_tiles:
    TILE 1 + (r = 0 || i = 0) + 2 * (r = 7 || i = 7) * (r <> 0 && i <> 0)  ; block: face, lit top and left, shadow
    TILE 0                                                      ; sky
    TILE 3 * (r = 3 && i = 4) + 2 * ((r = 3) <> (i = 4)) * (r >= 2 && r <= 4 && i >= 3 && i <= 5)  ; star
    TILE (r = 5) * 2 + (r > 5) * (1 + 2 * ((r + i) & 3 = 0))    ; hill top: grass over the sky
    TILE 1 + 2 * ((r + 2 * i) & 7 = 0)                          ; hill
    TILE (r < 2) * 2 + (r >= 2) * (4 + ((r * 3 + i) & 7 = 0))   ; grass edge over soil
    TILE 4 + ((r * 5 + i * 3) & 7 = 0)                          ; soil
    TILE 5 - ((r * 5 + i * 3) & 7 = 0)                          ; darker soil
scene_tiles_end:

; The hills' top row in the band (0-5) for each of the 64 columns: one wide
; hill and small bumps on it.
hill_top:
    .repeat 64, c
        hill_wide .set SINE(c * 4)
        hill_bumps .set SINE(c * 16)
        .byte 4 - (hill_wide * 2 + hill_bumps) / 192
    .endrepeat

; A sixteen-pixel row of a sprite as a string of colour numbers (hexadecimal
; digits, "." for 0): the row's word of one plane.
.macro SPRITE_ROW plane, s
    sprite_bits .set 0
    .repeat 16, col
        sprite_char .set .strat(s, col)
        sprite_colour .set (sprite_char >= '0' && sprite_char <= '9') * (sprite_char - '0') + (sprite_char >= 'A' && sprite_char <= 'F') * (sprite_char - 'A' + 10)
        sprite_bits .set sprite_bits | (((sprite_colour >> (plane)) & 1) << (15 - col))
    .endrepeat
    .word sprite_bits
.endmacro
; A fish facing right: 1 body, 2 fins, 3 eye, 4 belly.
.macro FISH_PLANE plane
    SPRITE_ROW plane, "................"
    SPRITE_ROW plane, "......22........"
    SPRITE_ROW plane, ".....2222......."
    SPRITE_ROW plane, "....222222......"
    SPRITE_ROW plane, "2....1111111...."
    SPRITE_ROW plane, "22..111111111..."
    SPRITE_ROW plane, "222111111113311."
    SPRITE_ROW plane, "2222111111133111"
    SPRITE_ROW plane, "2222111111111111"
    SPRITE_ROW plane, "222144441111111."
    SPRITE_ROW plane, "22..44444444111."
    SPRITE_ROW plane, "2....4444444...."
    SPRITE_ROW plane, ".....22..22....."
    SPRITE_ROW plane, "................"
    SPRITE_ROW plane, "................"
    SPRITE_ROW plane, "................"
.endmacro
fish:
    .repeat 4, p
        FISH_PLANE p
    .endrepeat
fish_end:

; An orb w x h pixels: inside the ellipse, colour 1 to 15 by the distance
; from a highlight up and to the left. Cells of 16 x 16 go in VRAM order:
; planes 0-3 of 16 rows each; two cells across a band of 16 rows.
.macro ORB_COLOUR w, h, px, py
    orb_dx .set 2 * (px) + 1 - (w)
    orb_dy .set 2 * (py) + 1 - (h)
    orb_hx .set 2 * (px) + 1 - (w) / 2
    orb_hy .set 2 * (py) + 1 - (h) / 2
    orb_shade .set (orb_hx * orb_hx * (h) * (h) + orb_hy * orb_hy * (w) * (w)) * 14 / (2 * (w) * (w) * (h) * (h))
    orb_colour .set (orb_dx * orb_dx * (h) * (h) + orb_dy * orb_dy * (w) * (w) < (w) * (w) * (h) * (h)) * (1 + orb_shade - (orb_shade > 14) * (orb_shade - 14))
.endmacro
.macro ORB w, h
    .repeat (h) / 16, band
        .repeat 2, half
            .if half * 16 < (w)
                .repeat 4, plane
                    .repeat 16, row
                        orb_bits .set 0
                        .repeat 16, col
                            ORB_COLOUR w, h, half * 16 + col, band * 16 + row
                            orb_bits .set orb_bits | (((orb_colour >> plane) & 1) << (15 - col))
                        .endrepeat
                        .word orb_bits
                    .endrepeat
                .endrepeat
            .elseif band < (h) / 16 - 1
                .res 128        ; the band's right cell, unused 16 pixels wide
            .endif
        .endrepeat
    .endrepeat
.endmacro
orb16:
    ORB 16, 16
orb16_end:
orb16x32:
    ORB 16, 32
orb16x32_end:
orb32:
    ORB 32, 32
orb32_end:
orb32x64:
    ORB 32, 64
orb32x64_end:

; The movers: where each curve starts and how it runs, and what is drawn.
.macro MOVER y_base, y_speed, y_shift, x_base, x_speed, x_shift, pattern, attr, facing, x_start, y_start
    .word SPRITE_TOP + (y_base)
    .byte y_speed, y_shift
    .word SPRITE_LEFT + (x_base)
    .byte x_speed, x_shift
    .word (pattern) / 32, SPR_FRONT | (attr)
    .byte facing, x_start, y_start, 0
.endmacro
movers:
    ;      Y: base speed shift  X: base speed shift  pattern   attributes                    facing  start X, Y
    MOVER     136, 3, 3,          16, 1, 0,           ORB32X64, 1 | SPR_WIDE | SPR_TALL64,  0,      0, 0
    MOVER     124, 2, 2,          40, 2, 0,           ORB32,    2 | SPR_WIDE | SPR_TALL32,  0,      128, 64
    MOVER     148, 5, 2,         176, 3, 1,           ORB16X32, 3 | SPR_TALL32,             0,      64, 0
    MOVER     130, 4, 2,          24, 2, 0,           ORB16,    4,                          0,      192, 0
    MOVER     200, 2, 4,          24, 1, 0,           FISH,     5,                          1,      0, 0
    MOVER     176, 3, 4,          48, 1, 0,           FISH,     6 | SPR_FLIP_Y,             1,      128, 128
.assert movers + MOVERS * 16 = *, error, "each mover is 16 bytes"

; The sine wave as a table.
sine:
    .repeat 256, i
        sine_step .set SINE(i)
        .byte sine_step
    .endrepeat

; PSG periods of the notes C2 to B5: 3579545 / 32 / frequency, octave 2
; given and each octave above it half the one below.
.macro OCTAVE shift
    .word 1710 >> shift, 1614 >> shift, 1524 >> shift, 1438 >> shift  ; C  C# D  D#
    .word 1358 >> shift, 1282 >> shift, 1210 >> shift, 1142 >> shift  ; E  F  F# G
    .word 1078 >> shift, 1016 >> shift,  960 >> shift,  906 >> shift  ; G# A  A# B
.endmacro
note_periods:
    .repeat 4, o
        OCTAVE o
    .endrepeat

; Note numbers of the song: 1 = C2, 12 notes an octave; 0 holds the note.
.repeat 4, o
    .ident(.sprintf("C%d", o + 2)) = 12 * o + 1
    .ident(.sprintf("D%d", o + 2)) = 12 * o + 3
    .ident(.sprintf("E%d", o + 2)) = 12 * o + 5
    .ident(.sprintf("F%d", o + 2)) = 12 * o + 6
    .ident(.sprintf("G%d", o + 2)) = 12 * o + 8
    .ident(.sprintf("A%d", o + 2)) = 12 * o + 10
    .ident(.sprintf("B%d", o + 2)) = 12 * o + 12
.endrepeat
__ = 0

; Voices: bass (triangle), broken chords (pulse), melody (sine); each starts a
; note at its peak volume and fades to its floor.
voice_peak:  .byte 31, 24, 30
voice_floor: .byte 20, 12, 18

; The song: A minor, F, C, G, eight steps each; one line a step.
song:
    ;     bass chords melody
    .byte A2, A3, E5
    .byte __, C4, __
    .byte __, E4, A4
    .byte __, C4, __
    .byte A3, A3, C5
    .byte __, C4, __
    .byte E3, E4, E5
    .byte __, C4, D5
    .byte F2, F3, C5
    .byte __, A3, __
    .byte __, C4, A4
    .byte __, A3, __
    .byte F3, F3, F4
    .byte __, A3, __
    .byte C3, C4, A4
    .byte __, A3, C5
    .byte C3, C4, E5
    .byte __, E4, __
    .byte __, G4, G4
    .byte __, E4, __
    .byte C3, C4, C5
    .byte __, E4, __
    .byte G2, G4, E5
    .byte __, E4, G5
    .byte G2, G3, D5
    .byte __, B3, __
    .byte __, D4, B4
    .byte __, B3, __
    .byte G3, G3, G4
    .byte __, B3, __
    .byte D3, D4, A4
    .byte __, B3, B4
song_end:

; Waveforms, 32 samples of 0-31: bass, chords, melody, zap.
waves:
    .repeat 32, i
        .byte (i < 16) * (2 * i) + (i >= 16) * (2 * (31 - i))  ; triangle
    .endrepeat
    .repeat 32, i
        .byte (i < 8) * 31                                  ; pulse, a quarter high
    .endrepeat
    .repeat 32, i
        wave_sine .set SINE(i * 8)
        .byte wave_sine >> 3                                ; sine
    .endrepeat
    .repeat 32, i
        .byte (i < 16) * 31                                 ; square
    .endrepeat

VECTORS other_irq, vdc_irq, other_irq, other_irq, reset
