; The timer, started on one vertical blank with reload 15 (a step every
; 1024 cycles, an underflow every 16 steps), counted for ten frames of
; 262 lines of 300 cycles: 786,000 cycles hold 47 periods of 16,384. The
; handler acknowledges each request by writing 0x1403, so it runs once per
; underflow. The described timer never counts.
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
    lda #$10                ; about 20,000 cycles into the first frame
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
    .byte $0B               ; trap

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
