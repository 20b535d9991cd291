; Several blocks for the record texts: a start that is not a multiple of 16, 16-bit values
; split across 16-byte boundaries, reserved space, org gaps, data of every directive.
	org	104h
start:	lxi	sp,stack
	lxi	h,table		; 0107: a 16-bit value in the open record
	mvi	b,count
..l:	mov	a,m
	dw	0BEEFh		; low byte at 010F, high byte opens the 0110 record
	inx	h
	dcr	b
	jnz	..l
	ds	20		; reserved: zero bytes in the image
	db	1,2,3,4,5,6,7
	dw	1234h,5678h,9ABCh
	org	200h		; a gap of zeros in front of this block
table:	db	3Fh,06h,5Bh,4Fh,66h,6Dh,7Dh,07h,7Fh,6Fh
count	equ	$-table
	ds	5
	text	/HELLO, world; 1!/
	textz	'A'
	texts	/Last/
	org	23Eh
	dw	0AA55h,start	; 023F/0240 split again
	org	300h
	ds	100h		; reserved space at the very end of a block
stack:	jmp	start
	end	start
