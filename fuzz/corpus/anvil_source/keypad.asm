; keypad.asm - shows the key that is down, read straight from the keypad ports.
;
; Key it in at 8000 and start it with 8000@R. The program scans the three keypad rows
; itself: it writes a row select to port C (FA: EF, DF, BF drive bit 4, 5 or 6 low; bit 7
; stays set so that the write is no tape bit) and reads the row from port A (F8, a key
; that is down reads 0). For the key found it shows
;
;     r R   B B   K K       R = row 0-2, BB = the byte read from port A,
;                           KK = the key number (row * 8 + bit: 00-0F the hex keys,
;                                10 R, 11 X, 12 @, 13 -, 14 +, 15 W, 16 S, 17 L)
;
; and keeps it shown after the key is released. X (RET) goes back to the monitor
; with ret, so the monitor takes over when X is released.
;
; Uses the monitor's entry points SEGHEX and HEX2 (docs/monitor.md).

PORTA   equ 0F8h                ; keypad rows in, active low
PORTC   equ 0FAh                ; row selects on bits 4-6
SEGHEX  equ 0019h               ; monitor: segment pattern of the low nibble of A
HEX2    equ 001Ch               ; monitor: A as two digits at (HL), HL += 2
DISP    equ 83F8h               ; display buffer, leftmost digit first
SEGR    equ 50h                 ; segments of "r"
KEYX    equ 11h                 ; key number of X (RET)

        org 8000h
start:  lxi h,DISP              ; "r-" until a key is pressed
        mvi m,SEGR
        inx h
        mvi b,7
dash:   mvi m,40h
        inx h
        dcr b
        jnz dash
scan:   mvi b,0EFh              ; row 0 first
        mvi c,0
row:    mov a,b
        out PORTC
        in PORTA
        cpi 0FFh
        jnz found
        mov a,b                 ; next select: EF, DF, BF
        rlc
        mov b,a
        inr c
        mov a,c
        cpi 3
        jc row
        jmp scan

found:  mov d,a                 ; D = the row byte
        mvi e,0
bit:    rar                     ; the first 0 bit is the key
        jnc key
        inr e
        jmp bit
key:    mov a,c                 ; key number = row * 8 + bit
        add a
        add a
        add a
        add e
        mov e,a
        lxi h,DISP+1            ; r R _ B B _ K K
        mov a,c
        call SEGHEX
        mov m,a
        inx h
        mvi m,0
        inx h
        mov a,d
        call HEX2
        mvi m,0
        inx h
        mov a,e
        call HEX2
        mov a,e
        cpi KEYX
        jnz scan
        ret
        end start
