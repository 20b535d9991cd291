 ds later
 db 1
later equ 5
