; The picture under both sets of rules: a 200-line window (the chip shows the
; overscan colour, entry $100, below it), background tiles half colour 1 and half colour 0 in
; palette 1 (colour 0 is the chip's shared backdrop, entry 0), and solid
; 16 x 16 sprites: entry 0 in front, overlapped by entry 19 (a sprite-0
; collision); entry 1 behind the background (bit 7 clear); entries 2-18 on
; one band, seventeen in a row, one more than the chip shows on a line;
; entries 20 (behind) and 21 (in front, 32 wide), each alone on its lines.
; The run stops itself at the fourth vertical blank.
;
; Pixel bytes: backdrop $03, palette 1 colour 0 $1C, colour 1 $E0; sprite
; colour 1 $FF (sprite colour 0, $1F, is transparent).
; Result in RAM page 0 ("ram.bin"): $00 every status bit the handler saw.
.include "pce.inc"

TILE = $1000                    ; tile $100
SPRITE = $3000                  ; pattern $180
SAT = $7F00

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

.segment "ZEROPAGE"
seen:   .res 1
frames: .res 1

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    stz seen
    stz frames
    COLOUR 0, $0007
    COLOUR 16, $0038
    COLOUR 17, $01C0
    COLOUR 256, $003F
    COLOUR 257, $01FF

    VDC_PUT 12, $0F02           ; the window from line 20
    VDC_PUT 13, 199             ; 200 lines
    VDC_PUT 14, $0004
    VDC_PUT 9, $0000            ; 32 x 32 tiles
    VDC_PUT 10, $0202           ; the window at the picture's left edge
    VDC_PUT 11, $0027           ; 320 pixels

    VDC_PUT 0, $0000            ; every BAT entry: tile $100, palette 1
    lda #2
    sta a:VDC_AR
    ldy #4
@bat_pages:
    clx
@bat:
    stz a:VDC_DL
    lda #$11
    sta a:VDC_DH
    inx
    bne @bat
    dey
    bne @bat_pages

    VDC_PUT 0, TILE
    lda #2
    sta a:VDC_AR
    tia tile, VDC_DL, 32
    VDC_PUT 0, SPRITE
    lda #2
    sta a:VDC_AR
    tia sprite, VDC_DL, 256
    VDC_PUT 0, SAT
    lda #2
    sta a:VDC_AR
    tia table, VDC_DL, table_end - table
    VDC_PUT 19, SAT
    VDC_PUT 5, $00CB            ; background, sprites; blank, overflow, collision interrupts
    stz a:IRQ_DISABLE
    cli
idle:
    bra idle

irq1:
    pha
    lda a:VDC_AR
    tsb seen
    and #$20
    beq @done
    inc frames
    lda frames
    cmp #4
    bne @done
    STOP
@done:
    pla
    rti

other:
    rti

.segment "RODATA"
tile:                           ; plane 0 $F0 on every row, planes 1-3 clear
.repeat 8
    .word $00F0
.endrepeat
.repeat 8
    .word $0000
.endrepeat
sprite:                         ; two cells: plane 0 set throughout, planes 1-3 clear
.repeat 2
    .repeat 16
        .word $FFFF
    .endrepeat
    .repeat 48
        .word $0000
    .endrepeat
.endrepeat

; Y, X, pattern, attributes.
table:
    .word 72, 32, $180, $0080       ; 0: in front
    .word 72, 96, $180, $0000       ; 1: behind the background
.repeat 17, k
    .word 164, 32 + 16 * k, $180, $0080 ; 2-18
.endrepeat
    .word 72, 40, $180, $0080       ; 19: under entry 0
    .word 214, 160, $180, $0000     ; 20: behind, alone
    .word 234, 232, $180, $0180     ; 21: in front, 32 wide, alone
table_end:

VECTORS other, irq1, other, other, reset
