; Reads the joypad over and over: select line 1 (directions), then select
; line 0 (buttons). RAM page 0 ("ram.bin"): byte 0 the last direction read,
; byte 1 the last button read, byte 2 every direction bit ever seen pressed,
; byte 3 every button bit ever seen pressed (1 = pressed there, bit 0 up or
; button I ... bit 3 left or run), byte 4 $A5 once the loop runs.
.include "pce.inc"

.segment "ZEROPAGE"
directions: .res 1
buttons:    .res 1
seen_dirs:  .res 1
seen_btns:  .res 1
running:    .res 1

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs
    stz seen_dirs
    stz seen_btns
    lda #$A5
    sta running
loop:
    lda #$01
    sta a:JOYPAD
    lda a:JOYPAD
    sta directions
    eor #$0F                    ; pressed bits as ones
    and #$0F
    tsb seen_dirs
    stz a:JOYPAD
    lda a:JOYPAD
    sta buttons
    eor #$0F
    and #$0F
    tsb seen_btns
    bra loop
irq:
    rti

VECTORS irq, irq, irq, irq, reset
