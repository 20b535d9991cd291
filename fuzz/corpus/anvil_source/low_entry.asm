; A board program at 8000 with no entry address (the end records carry 0000, below the code),
; and a last word that ends exactly at FFFF.
	org	8000h
	lxi	h,83F8h
	mvi	m,76h
	ret
	ds	0Dh
	dw	1111h		; 8010
	org	0FFFEh
	dw	1234h		; FFFE, FFFF
	end
