 ds 2147483647
 nop
