; The VDC's request stays on the chip until the status is read: a handler
; that returns without reading it is entered again at once, before the main
; loop runs another instruction. The described controller clears the request
; on entry, so each entry waits for the next vertical blank. The handler
; reads the status only on its third entry.
;
; Results in RAM page 0 ("ram.bin"): $00-$02 whether the main loop ran
; before each of the three entries (1) or not (0).
.include "pce.inc"

.segment "ZEROPAGE"
log:     .res 3
entries: .res 1
ran:     .res 1
done:    .res 1

.segment "CODE"
reset:
    sei
    csh
    ldx #$FF
    txs
    stz entries
    stz done
    VDC_SET 5, $0008        ; vertical-blank interrupt
    cli
loop:
    lda #1
    sta ran
    lda done
    beq loop
    sei
    STOP

vdc_irq:
    pha
    phx
    ldx entries
    lda ran
    sta log,x
    stz ran
    inx
    stx entries
    cpx #3
    bne @out
    lda a:VDC_AR            ; status: takes the request back
    VDC_SET 5, $0000
    inc done
@out:
    plx
    pla
    rti

other:
    rti

VECTORS other, vdc_irq, other, other, reset
