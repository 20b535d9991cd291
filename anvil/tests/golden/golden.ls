    		; Golden program: every output form of the assembler
    			title	golden	
    	  0100		org	100h	
0100	3E05	start	mvi	a,5	;load
0102	210117		lxi	h,table	
0105	77	loop	mov	m,a	
0106	23		inx	h	
0107	3D		dcr	a	
0108	C20105 		jnz	loop	
-Z80 Warning - jr
010B	18FE		jr	$	
-Z80 Warning - ldir
010D	EDB0		ldir		
-z80 warning  - (ix)
010F	DD7E02		mov	a,2(ix)	
-Z180 Warning - mlt
0112	ED4C		mlt	b	
-Undefined Symbol - undefined
0114	C30000 		jmp	undefined	
0117	01 02 03 04 
	05 	table	db	1,2,3,4,5	
011C	0100 ABCD 		dw	start,0ABCDh	
    	  0017	count	equ	table-start	
	  0017		ifz	count	
			db	0	
    			else		
0120	17 		db	count	
    			endif		
0121	6FEB		texts	'ok'	
0123			ds	4	
0127	413B422143		text	"A;B!C"	;tail
    	  0100		end	start	

----Statistics -----
	Number of Errors   	1
	Number of Warnings 	4

	Lowest Address  	256	0100
	Highest Address 	299	012B
	Size in Bytes   	44	002C

----Symbol Table-----
	start	256	0100
	loop	261	0105
	table	279	0117
	count	23	0017

----Unreferenced Symbol Table-----
