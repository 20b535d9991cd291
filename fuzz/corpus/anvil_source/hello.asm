; hello.asm - "HELLO" on the Kestrel board's display.
;
; Key it in at 8000 and start it with 8000@R. It copies eight segment patterns into the
; display buffer at 83F8-83FF (83F8 is the leftmost digit; bits 0-6 light segments a-g)
; and returns to the monitor with ret; the display keeps the message until the next key.
; 8080 instructions only.

DISP	equ	83F8h		; display buffer, leftmost digit first
DIGITS	equ	8		; digits on the board

	org	8000h
start:	lxi	h,message	; from the message ...
	lxi	d,DISP		; ... to the display
	mvi	b,DIGITS
copy:	mov	a,m
	stax	d
	inx	h
	inx	d
	dcr	b
	jnz	copy
	ret			; back to the monitor, which leaves the display alone

; Segment patterns: gfedcba, a at the top, then clockwise, g in the middle.
message:
	db	76h,79h,38h,38h	; H E L L
	db	3Fh,00h,00h,00h	; O and three dark digits
	end	start
