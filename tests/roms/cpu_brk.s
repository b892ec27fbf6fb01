; BRK and RTI: the handler records the P and the return address BRK
; stacked, and RTI resumes two bytes after the BRK opcode (the byte right
; after it is an illegal opcode that must not run). The run ends on the
; illegal opcode at $E100, which the emulator reports.
;
; Results in RAM page 0 ("ram.bin"): $00 BRK count, $01 stacked P,
; $02/$03 stacked return address, $04 resumed marker ($A5), $05 P in the
; handler.
.include "pce.inc"

.segment "ZEROPAGE"
brks:       .res 1
stackedP:   .res 1
returnLo:   .res 1
returnHi:   .res 1
resumed:    .res 1
handlerP:   .res 1

.segment "CODE"
.org $E000
reset:
    ldx #$FF
    txs
    sed                     ; BRK clears D and sets I
    sec
    brk
    .byte $33               ; skipped: RTI returns two bytes after BRK
    cld
    lda #$A5
    sta resumed
    jmp stop

brk_handler:
    php
    pla
    sta handlerP
    tsx
    lda $2101,x             ; the stack is RAM page 0 at $2100 + S
    sta stackedP
    lda $2102,x
    sta returnLo
    lda $2103,x
    sta returnHi
    inc brks
    rti

other:
    rti

    .res $E100 - *, $EA
stop:
    .byte $5C               ; illegal

VECTORS brk_handler, other, other, other, reset
