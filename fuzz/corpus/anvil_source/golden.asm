; Golden program: every output form of the assembler
        title   golden
        org     100h
start:  mvi     a,5             ;load
        lxi     h,table
loop    mov     m,a ! inx h ! dcr a
        jnz     loop
        jr      $
        ldir
        mov     a,2(ix)
        mlt     b
        jmp     undefined
table   db      1,2,3,4,5
        dw      start,0ABCDh
count   equ     table-start
        ifz     count
        db      0
        else
        db      count
        endif
        texts   'ok'
        ds      4
        text    "A;B!C" ;tail
        end     start
