; What the program sees of a card's banks: page 0 of an image that a test
; builds around it (every further page carrying its own number in its first
; two bytes). Bytes 0 and 1 of each bank $00-$7F, read through MPR2 at
; $4000, go to RAM offsets $200 + bank and $280 + bank. Then, for k = 0-3,
; a write to $FFF0 + k (offset $1FF0 of bank $00, which MPR7 maps) and bytes
; 0 and 1 of banks $40 and $7F after it: RAM offsets $300 + 4k to $303 + 4k.
; The program then waits.
.include "pce.inc"

SEEN_LOW = RAM_BASE + $200
SEEN_HIGH = RAM_BASE + $280
SWITCHED = RAM_BASE + $300

.segment "CODE"
reset:
    sei
    csh
    cld
    ldx #$FF
    txs

    clx
@banks:
    txa
    tam #$04
    lda $4000
    sta SEEN_LOW,x
    lda $4001
    sta SEEN_HIGH,x
    inx
    cpx #$80
    bne @banks

    clx                         ; k
    cly                         ; 4k
@switches:
    sta $FFF0,x
    lda #$40
    tam #$04
    lda #$7F
    tam #$08
    lda $4000
    sta SWITCHED,y
    lda $4001
    sta SWITCHED + 1,y
    lda $6000
    sta SWITCHED + 2,y
    lda $6001
    sta SWITCHED + 3,y
    iny
    iny
    iny
    iny
    inx
    cpx #4
    bne @switches
idle:
    bra idle

other:
    rti

VECTORS other, other, other, other, reset
