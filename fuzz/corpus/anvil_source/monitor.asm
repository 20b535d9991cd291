; Kestrel board monitor: the program in ROM at 0000-02FF.
;
; It sets up the 8255 at F8-FB, then reads keys from the 25-key pad and drives the eight
; LED digits from the display buffer 83F8-83FF. Key protocol (docs/monitor.md has the
; full manual):
;   0-F   shift a hex digit into the entry (the last four digits count)
;   @     ADRS SET    the entry becomes the current address
;   W     WRITE INCR  the entry's last two digits go to the current address, which advances
;   +     READ INCR   next address          -  READ DECR  previous address
;   R     RUN         call the program at the current address (ret comes back here)
;   X     RET         abandon the entry
;   S     STORE DATA  send current address .. entry (the end address) to tape
;   L     LOAD DATA   wait for a block on the tape input; only RESET leaves
;
; Written for the plain 8080: no Z80 instruction, and no use of the flags in which the
; 8080 and the Z80 differ (parity after arithmetic, the spare bits of the flag byte).

; ---- board -------------------------------------------------------------------------
PORTA   equ 0F8h                ; keypad rows in, active low
PORTB   equ 0F9h                ; tape input on bit 0
PORTC   equ 0FAh                ; bits 4-6 select a keypad row (low); bit 0 is the tape output
PCTRL   equ 0FBh                ; 8255 control
CWORD   equ 92h                 ; mode 0: A in, B in, C out
ROW0    equ 0EFh                ; bit 4 low: keys 0-7 (bit 7 set: not a tape bit)
NROWS   equ 3

; ---- RAM ---------------------------------------------------------------------------
DISP    equ 83F8h               ; display buffer, 83F8 is the leftmost digit
ADDR    equ 83F0h               ; current address (2 bytes)
ENTRY   equ 83F2h               ; value of the last four hex digits entered (2 bytes)
ENTCNT  equ 83F4h               ; number of digits entered, 0 to 4
STACK   equ 83F0h               ; the stack grows down from 83EF
RAMBEG  equ 8000h               ; current address after RESET

DEBNC   equ 32                  ; scans a key state must hold to count

; ---- key codes: row * 8 + bit ----------------------------------------------------------
KRUN    equ 10h                 ; first function key; the others follow in matrix order:
                                ; R X @ - + W S L = 10 .. 17

; =====================================================================================
        org 0
cold:   mvi a,CWORD             ; the 8255 first: ports A and B in, C out
        out PCTRL
        lxi sp,STACK
        lxi h,RAMBEG
        shld ADDR
        jmp warm0

; ---- entry points for user programs, at fixed addresses ------------------------------
        org 10h
WARM:   jmp warm                ; 0010: back to the monitor (stack reset, address shown)
GETKEY: jmp getkey              ; 0013: wait for a key, A = its code
SCAN:   jmp scan                ; 0016: one scan, A = key code or FF
SEGHEX: jmp seghex              ; 0019: A = segment pattern of the low nibble of A
HEX2:   jmp hex2                ; 001C: A as two digits at (HL), HL += 2
TAPEOUT: jmp tapeout            ; 001F: send A to tape
DELAY:  jmp delay               ; 0022: wait about 4 * BC instructions

; =====================================================================================
; Main loop: one key, one action.

; A key held at RESET counts as a press; after a command, and when a program comes back
; through WARM, the keys must be released first, so that no press acts twice.
warm:   lxi sp,STACK
        call done
        jmp main1
warm0:  call done
main:   lxi sp,STACK
        call keydn
        lxi h,main1             ; every action returns to the loop
        push h
        cpi KRUN
        jc digit
        sui KRUN                ; function keys through the table
        add a
        mov e,a
        mvi d,0
        lxi h,keytab
        dad d
        mov a,m
        inx h
        mov h,m
        mov l,a
        pchl
main1:  call waitup
        jmp main

keytab: dw run,cancel,adrs,decr,incr,write,store,load

; ---- hex digit: shift into the entry and show it ---------------------------------------
digit:  mov c,a
        lhld ENTRY
        dad h
        dad h
        dad h
        dad h
        mov a,l
        ora c
        mov l,a
        shld ENTRY
        lda ENTCNT
        cpi 4
        jnc dig1
        inr a
        sta ENTCNT
dig1:   call showaddr
        lhld ENTRY              ; entry on digits 5-8, right-aligned
        xchg
        lxi h,DISP+4
        mov a,d
        call hex2
        mov a,e
        call hex2
        lda ENTCNT              ; blank the digits not yet typed
        mov b,a
        mvi a,4
        sub b
        rz
        lxi h,DISP+4
dig2:   mvi m,0
        inx h
        dcr a
        jnz dig2
        ret

; ---- @ ADRS SET --------------------------------------------------------------------
adrs:   lda ENTCNT
        ora a
        jz done
        lhld ENTRY
        shld ADDR
        jmp done

; ---- W WRITE INCR: without an entry it only advances ---------------------------------
write:  lda ENTCNT
        ora a
        jz incr
        lhld ADDR
        lda ENTRY               ; low byte: the last two digits
        mov m,a

; ---- + READ INCR, - READ DECR ----------------------------------------------------------
incr:   lhld ADDR
        inx h
        jmp step
decr:   lhld ADDR
        dcx h
step:   shld ADDR

; ---- X RET, and the end of every command: drop the entry, show address and byte ----------
cancel:
done:   call clrent
showaddr:
        lhld ADDR
        xchg
        lxi h,DISP
        mov a,d
        call hex2
        mov a,e
        call hex2
        xra a
        mov m,a
        inx h
        mov m,a
        inx h
        ldax d
        jmp hex2

clrent: lxi h,0
        shld ENTRY
        xra a
        sta ENTCNT
        ret

; ---- R RUN: the program starts once R is released; its ret comes back to the loop ---------
run:    call clrent
        call waitup
        lhld ADDR
        pchl                    ; the loop's address is on the stack

; ---- S STORE DATA: current address .. entry to tape --------------------------------------
; Stream: start high, start low, end high, end low, the bytes, then the checksum
; (the two's complement of the sum of all bytes before it).
store:  lda ENTCNT
        ora a
        jz done
        lhld ENTRY
        xchg                    ; DE = end
        lhld ADDR               ; HL = start
        mov a,e
        sub l
        mov a,d
        sbb h
        jc error                ; end below start
        mvi b,0                 ; running sum
        mov a,h
        call tsum
        mov a,l
        call tsum
        mov a,d
        call tsum
        mov a,e
        call tsum
sto1:   mov a,m
        call tsum
        mov a,l
        cmp e
        jnz sto2
        mov a,h
        cmp d
        jz sto3
sto2:   inx h
        jmp sto1
sto3:   xra a
        sub b
        call tapeout
        jmp done

tsum:   mov c,a                 ; send A and add it to the sum in B
        add b
        mov b,a
        mov a,c
; tapeout: A goes out on PC0, one write per bit: 0 start bit, data bits 0 to 7, 1 stop bit.
; Bit 7 of these writes is clear, which is what makes them tape bits and not row selects.
tapeout:
        push b
        mov b,a
        xra a
        out PORTC               ; start bit
        mvi c,8
tap1:   mov a,b
        ani 1
        out PORTC
        mov a,b
        rrc
        mov b,a
        dcr c
        jnz tap1
        mvi a,1
        out PORTC               ; stop bit
        pop b
        ret

; ---- L LOAD DATA: receive a stream as STORE DATA sends it ----------------------------------
; Waits on PB0 for a 0 start bit, then reads one bit per input. There is no way out but RESET.
load:   lxi h,loadtx
        call show8
        mvi b,0
        call rsum
        mov h,a
        call rsum
        mov l,a
        call rsum
        mov d,a
        call rsum
        mov e,a
        mov a,e                 ; an end below the start would overwrite all of RAM
        sub l
        mov a,d
        sbb h
        jc error
        shld ADDR
lod1:   call rsum
        mov m,a
        mov a,l
        cmp e
        jnz lod2
        mov a,h
        cmp d
        jz lod3
lod2:   inx h
        jmp lod1
lod3:   call rsum               ; the checksum makes the whole sum 0
        mov a,b
        ora a
        jz done
error:  call clrent
        lxi h,errtx
show8:  push d                  ; copy 8 segment bytes from (HL) to the display
        lxi d,DISP
        mvi c,8
sh81:   mov a,m
        stax d
        inx h
        inx d
        dcr c
        jnz sh81
        pop d
        ret

rsum:   call rbyte              ; receive A and add it to the sum in B
        mov c,a
        add b
        mov b,a
        mov a,c
        ret

rbyte:  push b
rb1:    in PORTB
        rar
        jc rb1                  ; line high: idle
        mvi b,8
rb2:    in PORTB
        rar                     ; data bit into carry ...
        mov a,c
        rar                     ; ... and into C from the top, bit 0 first
        mov c,a
        dcr b
        jnz rb2
        in PORTB                ; stop bit, not checked
        mov a,c
        pop b
        ret

; =====================================================================================
; Keypad

; scan: one pass over the three rows. A = row * 8 + bit of the first key found down, or FF.
; Keeps BC, DE, HL.
scan:   push b
        mvi b,ROW0
        mvi c,0
scn1:   mov a,b
        out PORTC
        in PORTA
        cpi 0FFh
        jnz scn3
        mov a,b                 ; next row: EF, DF, BF
        rlc
        mov b,a
        mov a,c
        adi 8
        mov c,a
        cpi NROWS*8
        jc scn1
        mvi a,0FFh
        pop b
        ret
scn2:   inr c
scn3:   rar                     ; the lowest 0 bit is the key
        jc scn2
        mov a,c
        pop b
        ret

; waitup: until no key has been down for DEBNC scans in a row.
waitup: push b
wup1:   mvi b,DEBNC
wup2:   call scan
        cpi 0FFh
        jnz wup1
        dcr b
        jnz wup2
        pop b
        ret

; getkey: wait for the keys to be released, then for one key held for DEBNC scans in a
; row; A = its code. Each press is reported once. Keeps BC, DE, HL.
getkey: call waitup
; keydn: wait for one key held for DEBNC scans in a row; A = its code.
keydn:  push b
gky1:   call scan
        cpi 0FFh
        jz gky1
        mov c,a
        mvi b,DEBNC
gky2:   call scan
        cmp c
        jnz gky1
        dcr b
        jnz gky2
        mov a,c
        pop b
        ret

; =====================================================================================
; Display

; seghex: A = segment pattern of the low nibble of A. Keeps BC, DE, HL.
seghex: push h
        push d
        ani 0Fh
        mov e,a
        mvi d,0
        lxi h,font
        dad d
        mov a,m
        pop d
        pop h
        ret

; hex2: A as two digits at (HL) and (HL+1); HL += 2. Keeps BC, DE.
hex2:   push psw
        rrc
        rrc
        rrc
        rrc
        call seghex
        mov m,a
        inx h
        pop psw
        call seghex
        mov m,a
        inx h
        ret

; delay: count BC down to 0 (four instructions a turn). Keeps DE, HL.
delay:  dcx b
        mov a,b
        ora c
        jnz delay
        ret

; segments: bit 0 = a (top) ... bit 6 = g (middle), bit 7 = point
font:   db 3Fh,06h,5Bh,4Fh,66h,6Dh,7Dh,07h
        db 7Fh,6Fh,77h,7Ch,39h,5Eh,79h,71h
loadtx: db 38h,5Ch,77h,5Eh,0,0,0,0      ; "LoAd"
errtx:  db 79h,50h,50h,0,0,0,0,0        ; "Err"

        end
