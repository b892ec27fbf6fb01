; The timer, started on one vertical blank with reload 15 (a step every
; 1024 clocks, an underflow every 16 steps: 16,384 clocks), counted for ten
; frames of 262 lines of 455 clocks: 10 x 119,210 = 1,192,100 clocks. The
; start (in the first frame's handler) and the stop (in the loop after the
; eleventh) each come a few dozen clocks after their blank, so the span is
; that within a hundred clocks: 72 periods (1,179,648), not 73 (1,196,032).
; The handler acknowledges each request by writing 0x1403, so it runs once
; per underflow. The described timer never counts.
;
; The counter is read after the delay loop, at the high speed (a cycle is a
; clock): 16 x (256 DEY + 255 taken BNE + 1 not taken + DEC A) = 16 x 1536 =
; 24,576 clocks, then 15 taken BNE and one not, 62 more; with the handler's
; return, the loop's exit and one timer entry (about 50) some 24,690 clocks
; have passed: 24 steps (24,576 to 25,599), so it reads 15 - (24 - 16) = 7.
;
; Results in RAM page 0 ("ram.bin"): $00 timer interrupts, $01 frames,
; $02 the counter read in the first frame.
.include "pce.inc"

.segment "ZEROPAGE"
ticks:  .res 1
frames: .res 1
count:  .res 1

.segment "CODE"
reset:
    sei
    csh
    ldx #$FF
    txs
    stz ticks
    stz frames
    VDC_SET 5, $0008        ; vertical-blank interrupt
    lda #$0F
    sta a:TIMER_COUNT
    stz a:IRQ_DISABLE
    cli
first:
    lda frames
    beq first
    lda #$10                ; about 25,000 clocks into the first frame
    ldy #0
delay:
    dey
    bne delay
    dec a
    bne delay
    lda a:TIMER_COUNT
    sta count
wait:
    lda frames
    cmp #11
    bne wait
    sei
    stz a:TIMER_CTRL
    STOP

vdc_irq:
    pha
    lda a:VDC_AR            ; status
    inc frames
    lda frames
    cmp #1
    bne :+
    lda #$01
    sta a:TIMER_CTRL        ; start on the first vertical blank
:   pla
    rti

timer_irq:
    inc ticks
    stz a:IRQ_STATUS        ; acknowledge
    rti

other:
    rti

VECTORS other, vdc_irq, timer_irq, other, reset
