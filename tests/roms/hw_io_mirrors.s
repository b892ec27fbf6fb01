; Every device reached through a copy of its registers elsewhere in its 1 KB
; block, as the chip decodes them: the VDC by A0-A1, the VCE by A0-A2, the
; timer by A0, the interrupt controller by A0-A1, the joypad anywhere. The
; described decoder refuses the first copy ($0200, stored at $E100), so the
; run stops there with the PC after the store ($E103).
;
; Results in RAM page 0 ("ram.bin"): $00-$01 the VRAM word read back (low,
; high), $02-$03 the colour read back, $04 the timer counter, $05 the
; interrupt mask, $06 the joypad, $07 $A5 once everything ran.
.include "pce.inc"

.segment "CODE"
.org $E000
reset:
    sei
    ldx #$FF
    txs
    lda #$00
    jmp mirrors

    .res $E100 - *, $EA
mirrors:
    sta a:$0200             ; VDC select: register 0 (write address)
    sta a:$0202
    lda #$01
    sta a:$0203             ; write address $0100
    lda #$02
    sta a:$03FC             ; select the data register
    lda #$34
    sta a:$03FE
    lda #$12
    sta a:$03FF             ; VRAM[$0100] = $1234
    lda #$01
    sta a:$0100             ; select register 1 (read address)
    stz a:$0102
    sta a:$0103             ; read address $0100
    lda a:$0302
    sta $00
    lda a:$0303
    sta $01

    lda #$05
    sta a:$07FA             ; colour address 5
    stz a:$07FB
    lda #$AB
    sta a:$05FC
    lda #$01
    sta a:$05FD             ; colour 5 = $01AB
    lda #$05
    sta a:$060A             ; back to colour 5
    stz a:$060B
    lda a:$060C
    sta $02
    lda a:$060D
    sta $03

    lda #$23
    sta a:$0E02             ; timer reload
    lda #$00
    sta a:$0FFD             ; still stopped
    lda #$01
    sta a:$0D03             ; start: the counter takes the reload value
    lda a:$0F01
    sta $04

    lda #$07
    sta a:$17FE             ; mask every request
    lda a:$1542
    sta $05

    lda #$01
    sta a:$13FF             ; joypad select line
    lda a:$1200
    sta $06

    stz a:$1402
    lda #$A5
    sta $07
    STOP

irq:
    rti

VECTORS irq, irq, irq, irq, reset
