; One statement of every operand kind the kit's opcode table knows, for the opcode-table fuzz target.
        org     100h
start:  mov     a,m
        mov     b,3(ix)
        mvi     c,12h
        mvi     m,0FFh
        lxi     h,table
        lxi     ix,1234h
        lda     table
        ldax    d
        xchg
        add     e
        add     -2(iy)
        adi     7
        inr     m
        inx     sp
        rst     5
        in      0F8h
        out     0FAh
        djnz    start
        rlcr    b
        bit     3,h
        bit     7,4(ix)
        in0     a,(20h)
        out0    (21h),b
        jmp     start
        call    table
table   db      1,2,3
        dw      start
        ds      2
        text    'ok'
        end     start
