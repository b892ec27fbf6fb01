; The picture's width and the display window's place under the chip's rules:
; the dot clock and the horizontal registers come from the settings block
; at the start of the image (offset 3), which a test may patch: the dot
; clock byte, register 10 (HSW, HDS) and register 11 (HDW, HDE) as words.
; As assembled: 5.37 MHz, HSW 2, HDS 2, HDW 31: 256 pixels.
;
; The window holds lines 30-229 of the frame (picture lines 10-209); its
; tiles alternate colour 1 of palette 1 (even tile columns) and colour 2
; (odd ones) over a 64-tile-wide screen. Pixel bytes: backdrop (entry 0) $03,
; overscan (entry $100) $1F, colour 1 $E0, colour 2 $1C.
.include "pce.inc"

TILE = $1000                    ; tiles $100 (colour 1) and $101 (colour 2)

.macro VDC_PUT reg, value
    lda #reg
    sta a:VDC_AR
    lda #<(value)
    sta a:VDC_DL
    lda #>(value)
    sta a:VDC_DH
.endmacro

.macro COLOUR entry, value
    lda #<(entry)
    sta a:VCE_ADDR_LO
    lda #>(entry)
    sta a:VCE_ADDR_HI
    lda #<(value)
    sta a:VCE_DATA_LO
    lda #>(value)
    sta a:VCE_DATA_HI
.endmacro

.segment "CODE"
reset:
    jmp start
settings:
dot_clock:  .byte 0
hsr:        .word $0202
hdr:        .word $041F

start:
    sei
    csh
    cld
    ldx #$FF
    txs
    COLOUR 0, $0007
    COLOUR $100, $003F
    COLOUR 17, $01C0
    COLOUR 18, $0038
    lda dot_clock
    sta a:VCE_CR

    lda #10
    sta a:VDC_AR
    lda hsr
    sta a:VDC_DL
    lda hsr + 1
    sta a:VDC_DH
    lda #11
    sta a:VDC_AR
    lda hdr
    sta a:VDC_DL
    lda hdr + 1
    sta a:VDC_DH
    VDC_PUT 12, $1902           ; VSW 2, VDS 25: the window from frame line 30
    VDC_PUT 13, 199             ; 200 lines
    VDC_PUT 14, $0004
    VDC_PUT 9, $0010            ; 64 x 32 tiles

    VDC_PUT 0, $0000            ; the BAT: tiles $100 and $101 in turn, palette 1
    lda #2
    sta a:VDC_AR
    ldy #8
@bat_pages:
    ldx #128
@bat:
    lda #$00
    sta a:VDC_DL
    lda #$11
    sta a:VDC_DH
    lda #$01
    sta a:VDC_DL
    lda #$11
    sta a:VDC_DH
    dex
    bne @bat
    dey
    bne @bat_pages

    VDC_PUT 0, TILE
    lda #2
    sta a:VDC_AR
    tia tiles, VDC_DL, 64
    VDC_PUT 5, $0080            ; background on
idle:
    bra idle

other:
    rti

.segment "RODATA"
tiles:
.repeat 8                       ; tile $100: plane 0 set, colour 1
    .word $00FF
.endrepeat
.repeat 8
    .word $0000
.endrepeat
.repeat 8                       ; tile $101: plane 1 set, colour 2
    .word $FF00
.endrepeat
.repeat 8
    .word $0000
.endrepeat

VECTORS other, other, other, other, reset
