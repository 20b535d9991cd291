; counter.asm - a hex counter on the Kestrel board's display.
;
; Key it in at 8000 and start it with 8000@R. Digits 1-4 go dark and digits 5-8 count
; up from 0000, one step every TICKS turns of the monitor's DELAY loop (a turn is four
; instructions, so a step is about 32000 instructions). It never returns: RESET (Q)
; takes the board back to the monitor, and the program stays in RAM.
;
; Uses the monitor's entry points HEX2 and DELAY (docs/monitor.md).

HEX2    equ 001Ch               ; monitor: A as two digits at (HL), HL += 2
DELAY   equ 0022h               ; monitor: count BC down to 0
DISP    equ 83F8h               ; display buffer, leftmost digit first
TICKS   equ 8000                ; delay turns per count

        org 8000h
start:  lxi h,DISP              ; dark digits 1-4
        mvi b,4
clear:  mvi m,0
        inx h
        dcr b
        jnz clear
        lxi d,0                 ; the count
count:  lxi h,DISP+4
        mov a,d
        call HEX2
        mov a,e
        call HEX2
        inx d
        lxi b,TICKS
        call DELAY
        jmp count
        end start
