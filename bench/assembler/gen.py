#!/usr/bin/env python3
"""Writes one large assembler program twice: in Anvil's notation and in Zilog's.

The program is made of routines (a global label, instructions, local loops, short forward skips,
calls and jumps to routines before and after it), data blocks (db, dw, ds and the text family),
equ constants, conditional blocks, comments and blank lines. It uses every operand shape of the
kit's instruction set, the number forms and the one-operator expressions. Both files give the same
bytes: the Zilog one is for pasmo, z80asm and GNU as (Z180 instructions, which they do not all
know, are written there as defb), the Anvil one for anvil-cli.

    gen.py --lines 60000 --symbols 4000 --anvil prog.asm --zilog prog.z80

--wrap starts the code again at address 0 whenever it nears the end of the 64 KB address space
(at a routine boundary), so that programs larger than the address space can be written; only
Anvil assembles such a program the same way (it allows org to go back).
"""

import argparse
import random
import sys

REG8 = ["b", "c", "d", "e", "h", "l", "a"]
PAIRS = [("b", "bc"), ("d", "de"), ("h", "hl"), ("sp", "sp")]
ALU = [("add", "add a,"), ("adc", "adc a,"), ("sub", "sub "), ("sbb", "sbc a,"),
       ("ana", "and "), ("xra", "xor "), ("ora", "or "), ("cmp", "cp ")]
ALUI = [("adi", "add a,"), ("aci", "adc a,"), ("sui", "sub "), ("sbi", "sbc a,"),
        ("ani", "and "), ("xri", "xor "), ("ori", "or "), ("cpi", "cp ")]
BLANK = [("xchg", "ex de,hl"), ("daa", "daa"), ("cma", "cpl"), ("stc", "scf"), ("cmc", "ccf"),
         ("rlc", "rlca"), ("rrc", "rrca"), ("ral", "rla"), ("rar", "rra"), ("xthl", "ex (sp),hl"),
         ("sphl", "ld sp,hl"), ("ei", "ei"), ("di", "di"), ("nop", "nop")]
BLANK_Z80 = [("exaf", "ex af,af'", 1), ("exx", "exx", 1), ("neg", "neg", 2), ("ldir", "ldir", 2),
             ("lddr", "lddr", 2), ("ldi", "ldi", 2), ("ccir", "cpir", 2), ("outir", "otir", 2),
             ("rld", "rld", 2), ("ldai", "ld a,i", 2), ("im1", "im 1", 2), ("reti", "reti", 2),
             ("pcix", "jp (ix)", 2), ("xtiy", "ex (sp),iy", 2), ("spix", "ld sp,ix", 2)]
JUMPS = [("jmp", "jp "), ("call", "call "), ("jnz", "jp nz,"), ("cnz", "call nz,"), ("jz", "jp z,"),
         ("cz", "call z,"), ("jnc", "jp nc,"), ("cnc", "call nc,"), ("jc", "jp c,"), ("cc", "call c,"),
         ("jpo", "jp po,"), ("cpe", "call pe,"), ("jp", "jp p,"), ("cm", "call m,")]
RETURNS = [("ret", "ret"), ("rnz", "ret nz"), ("rz", "ret z"), ("rnc", "ret nc"), ("rc", "ret c"),
           ("rpe", "ret pe"), ("rm", "ret m")]
SHIFTS = [("rlcr", "rlc"), ("rrcr", "rrc"), ("ralr", "rl"), ("rarr", "rr"), ("slar", "sla"),
          ("srar", "sra"), ("srlr", "srl")]
REL = [("jr", "jr "), ("jrnz", "jr nz,"), ("jrz", "jr z,"), ("jrnc", "jr nc,"), ("jrc", "jr c,")]
LOAD16 = [("lbcd", "ld bc,(%s)", 0x4B), ("sded", "ld (%s),de", 0x53), ("lspd", "ld sp,(%s)", 0x7B),
          ("lixd", "ld ix,(%s)", None), ("siyd", "ld (%s),iy", None)]
WORDS = ["Start", "Loop", "Next", "Done", "Scan", "Key", "Show", "Digit", "Tape", "Wait", "Count",
         "Table", "Print", "Read", "Save", "Move", "Fill", "Check", "Init", "Reset"]


class Writer:
    """Keeps the two texts, the address and the line counts in step."""

    def __init__(self, wrap):
        self.anvil = []
        self.zilog = []
        self.address = 0
        self.wrap = wrap
        self.bytes = 0

    def both(self, anvil, zilog, size=0):
        self.anvil.append(anvil)
        self.zilog.append(zilog)
        self.address += size
        self.bytes += size

    def code(self, anvil, zilog, size):
        self.both(" " + anvil, "\t" + zilog, size)


class Program:
    def __init__(self, args):
        self.rng = random.Random(args.seed)
        self.w = Writer(args.wrap)
        self.args = args
        s = args.symbols
        # The symbol budget: constants, data labels, forward-skip labels, routine labels and the
        # four reused local label names.
        self.n_bytes = s * 15 // 100
        self.n_words = s * 10 // 100
        self.n_data = s * 8 // 100
        self.n_skips = s * 17 // 100
        self.n_routines = s - self.n_bytes - self.n_words - self.n_data - self.n_skips - 4
        self.byte_values = [self.rng.randrange(0, 128) for _ in range(self.n_bytes)]
        self.word_values = [self.rng.randrange(0, 0x8000) for _ in range(self.n_words)]
        self.routine_names = ["%s%d" % (WORDS[i % len(WORDS)], i) for i in range(self.n_routines)]
        self.data_names = ["Tab%d" % i for i in range(self.n_data)]
        self.skip_count = 0
        self.data_done = 0

    # ---- operands: (anvil text, zilog text) ----
    def byte_operand(self):
        r = self.rng.randrange(14)
        v = self.rng.randrange(256)
        if r == 0:
            return "%d" % v, "%d" % v
        if r == 1:
            return "0%02Xh" % v, "0%02Xh" % v
        if r == 2:
            return "%oo" % v, "%oo" % v
        if r == 3:
            return "{0:b}b".format(v), "0%02Xh" % v  # GNU as reads 1010b as a label
        if r == 4:
            c = self.rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
            return "'%s'" % c, "'%s'" % c
        if r == 5:
            return "&H%X" % v, "0%Xh" % v
        k = self.rng.randrange(self.n_bytes)
        kv = self.byte_values[k]
        if r == 6:
            return "K%d" % k, "K%d" % k
        if r == 7:
            n = self.rng.randrange(1, 100)
            return "K%d+%d" % (k, n), "K%d+%d" % (k, n)
        if r == 8:
            n = self.rng.randrange(0, kv + 1)
            return "K%d-%d" % (k, n), "K%d-%d" % (k, n)
        if r == 9:
            return "K%d*2" % k, "K%d*2" % k
        if r == 10:
            return "K%d/3" % k, "K%d/3" % k
        if r == 11:
            return "K%d@0Fh" % k, "%d" % (kv & 15)
        if r == 12:
            return "K%d|80h" % k, "%d" % (kv | 0x80)
        return "#K%d" % k, "%d" % (~kv & 0xFF)

    def word_operand(self, routine):
        r = self.rng.randrange(10)
        if r < 4:
            name = self.routine_names[self.rng.randrange(self.n_routines)]
            return name, name  # before or after this routine
        if r == 4:
            name = self.data_names[self.rng.randrange(self.n_data)]
            n = self.rng.randrange(1, 8)
            return "%s+%d" % (name, n), "%s+%d" % (name, n)
        if r == 5:
            k = self.rng.randrange(self.n_words)
            return "W%d" % k, "W%d" % k
        if r == 6:
            k = self.rng.randrange(self.n_words)
            return "W%d-1" % k, "W%d-1" % k
        if r == 7:
            v = self.rng.randrange(0x10000)
            return "0%04Xh" % v, "0%04Xh" % v
        if r == 8:
            v = self.rng.randrange(0x10000)
            return "%d" % v, "%d" % v
        return "$", "$"

    def data_address(self):
        name = self.data_names[self.rng.randrange(self.n_data)]
        if self.rng.randrange(3) == 0:
            return name + "+2", name + "+2"
        return name, name

    def index(self):
        reg = self.rng.choice(["ix", "iy"])
        d = self.rng.randrange(-128, 128)
        zilog = "(%s%+d)" % (reg, d)
        if self.rng.randrange(4) == 0:
            reg = {"ix": "IX", "iy": "IY"}[reg]
        return "%d(%s)" % (d, reg), zilog

    def reg_or_mem(self):
        r = self.rng.randrange(12)
        if r < 7:
            reg = REG8[r]
            return reg, reg, 0
        if r < 10:
            return self.rng.choice(["m", "M", "(hl)"]), "(hl)", 0
        a, z = self.index()
        return a, z, 2  # the index prefix and the displacement

    # ---- one instruction, of every operand shape ----
    def instruction(self, routine):
        w, rng = self.w, self.rng
        kind = rng.randrange(40)
        if kind < 8:  # memregmem
            d, s = rng.choice(REG8), rng.choice(REG8)
            if rng.randrange(4) == 0:
                m, mz = rng.choice([("m", "(hl)")] + [self.index()[:2]])
                size = 1 if m == "m" else 3
                if rng.randrange(2):
                    w.code("mov %s,%s" % (d, m), "ld %s,%s" % (d, mz), size)
                else:
                    w.code("mov %s,%s" % (m, s), "ld %s,%s" % (mz, s), size)
            else:
                w.code("mov %s,%s" % (d, s), "ld %s,%s" % (d, s), 1)
        elif kind < 11:  # regormemdata
            r, rz, extra = self.reg_or_mem()
            a, z = self.byte_operand()
            w.code("mvi %s,%s" % (r, a), "ld %s,%s" % (rz, z), 2 + extra)
        elif kind < 13:  # rpdata16
            if rng.randrange(5) == 0:
                reg = rng.choice(["ix", "iy"])
                a, z = self.word_operand(routine)
                w.code("lxi %s,%s" % (reg, a), "ld %s,%s" % (reg, z), 4)
            else:
                p, pz = rng.choice(PAIRS)
                a, z = self.word_operand(routine)
                w.code("lxi %s,%s" % (p, a), "ld %s,%s" % (pz, z), 3)
        elif kind < 14:  # label: loads and stores
            a, z = self.data_address()
            m, form = rng.choice([("lda", "ld a,(%s)"), ("sta", "ld (%s),a"), ("lhld", "ld hl,(%s)"),
                                  ("shld", "ld (%s),hl")])
            w.code("%s %s" % (m, a), form % z, 3)
        elif kind < 15:  # rp1
            p, pz = rng.choice(PAIRS[:2])
            m, form = rng.choice([("ldax", "ld a,(%s)"), ("stax", "ld (%s),a")])
            w.code("%s %s" % (m, p), form % pz, 1)
        elif kind < 19:  # regormems
            m, z = rng.choice(ALU)
            r, rz, extra = self.reg_or_mem()
            w.code("%s %s" % (m, r), z + rz, 1 + extra)
        elif kind < 21:  # data
            m, z = rng.choice(ALUI)
            a, az = self.byte_operand()
            w.code("%s %s" % (m, a), z + az, 2)
        elif kind < 23:  # regormemd
            m, z = rng.choice([("inr", "inc "), ("dcr", "dec ")])
            r, rz, extra = self.reg_or_mem()
            w.code("%s %s" % (m, r), z + rz, 1 + extra)
        elif kind < 25:  # rp2
            m, z = rng.choice([("inx", "inc "), ("dcx", "dec "), ("dad", "add hl,"), ("push", "push "),
                               ("pop", "pop ")])
            if rng.randrange(6) == 0:
                reg = rng.choice(["ix", "iy"])
                z = "add %s," % reg if m == "dad" else z
                w.code("%s %s" % (m, reg), z + reg, 2)
            else:
                p, pz = rng.choice(PAIRS)
                if m in ("push", "pop") and p == "sp":
                    p, pz = "psw", "af"
                w.code("%s %s" % (m, p), z + pz, 1)
        elif kind < 26:
            m, z = rng.choice(BLANK)
            w.code(m, z, 1)
        elif kind < 29:  # label: jumps and calls
            m, z = rng.choice(JUMPS)
            name = self.routine_names[rng.randrange(self.n_routines)]
            w.code("%s %s" % (m, name), z + name, 3)
        elif kind < 30:  # port, number
            if rng.randrange(2):
                p = rng.randrange(256)
                m, form = rng.choice([("in", "in a,(%d)"), ("out", "out (%d),a")])
                w.code("%s %d" % (m, p), form % p, 2)
            else:
                n = rng.randrange(8)
                w.code("rst %d" % n, "rst %d" % (8 * n), 1)
        elif kind < 32:  # blank Z80
            m, z, size = rng.choice(BLANK_Z80)
            w.code(m, z, size)
        elif kind < 33:  # regormemd with prefix, rp2 with prefix
            if rng.randrange(2):
                r = rng.choice(REG8)
                m, form = rng.choice([("inp", "in %s,(c)"), ("outp", "out (c),%s")])
                w.code("%s %s" % (m, r), form % r, 2)
            else:
                p, pz = rng.choice(PAIRS)
                m, z = rng.choice([("dadc", "adc hl,"), ("dsbc", "sbc hl,"), ("dadx", "add ix,")])
                if m == "dadx" and p == "h":
                    pz = "ix"
                w.code("%s %s" % (m, p), z + pz, 2)
        elif kind < 34:  # label with prefix
            m, form, _ = rng.choice(LOAD16)
            a, z = self.data_address()
            w.code("%s %s" % (m, a), form % z, 4)
        elif kind < 36:  # regormemsrev, numberregormems
            r, rz, extra = self.reg_or_mem()
            if rng.randrange(2):
                m, z = rng.choice(SHIFTS)
                w.code("%s %s" % (m, r), "%s %s" % (z, rz), 2 + extra)
            else:
                m = rng.choice(["bit", "res", "set"])
                b = rng.randrange(8)
                w.code("%s %d,%s" % (m, b, r), "%s %d,%s" % (m, b, rz), 2 + extra)
        elif kind < 37:  # the Z180 shapes; the Zilog text gives their bytes
            self.z180()
        else:
            return False  # the caller places a relative jump or a local loop
        return True

    def z180(self):
        w, rng = self.w, self.rng
        r = rng.randrange(6)
        reg = rng.randrange(7)
        name = REG8[reg]
        code = [0, 1, 2, 3, 4, 5, 7][reg]
        p = rng.randrange(256)
        if r == 0:
            i = rng.randrange(4)
            w.code("mlt %s" % PAIRS[i][0], "defb 0EDh,%d" % (0x4C | (i << 4)), 2)
        elif r == 1:
            w.code("tst %s" % name, "defb 0EDh,%d" % (0x04 | (code << 3)), 2)
        elif r == 2:
            w.code("tsti %d" % p, "defb 0EDh,64h,%d" % p, 3)
        elif r == 3:
            w.code("in0 %s,%d" % (name, p), "defb 0EDh,%d,%d" % (code << 3, p), 3)
        elif r == 4:
            w.code("out0 %d,%s" % (p, name), "defb 0EDh,%d,%d" % (1 | (code << 3), p), 3)
        else:
            m, c = rng.choice([("otim", 0x83), ("otdmr", 0x9B), ("slp", 0x76), ("tstio 7", None)])
            if c is None:
                w.code(m, "defb 0EDh,74h,7", 3)
            else:
                w.code(m, "defb 0EDh,%d" % c, 2)

    def comment(self):
        words = self.rng.sample(["the", "digit", "key", "buffer", "count", "next", "display", "table",
                                 "byte", "pointer", "loop", "tape", "port", "value", "segment"], 5)
        return " ".join(words)

    # ---- the parts of the program ----
    def header(self):
        w = self.w
        w.both("; A large generated program: routines, data and constants.", "; A large generated program.")
        w.both("\ttitle\tbench", "; title")
        w.both("\tz180", "; z180")
        for k, v in enumerate(self.byte_values):
            form = self.rng.randrange(3)
            text = ["%d" % v, "0%02Xh" % v, "%oo" % v][form]
            w.both("K%d\tequ\t%s" % (k, text), "K%d:\tequ\t%s" % (k, text))
        for k, v in enumerate(self.word_values):
            if k and self.rng.randrange(3) == 0:  # a constant built from an earlier one
                j = self.rng.randrange(k)
                d = self.rng.randrange(1, 200)
                self.word_values[k] = self.word_values[j] + d
                w.both("W%d\tequ\tW%d+%d" % (k, j, d), "W%d:\tequ\tW%d+%d" % (k, j, d))
            else:
                w.both("W%d\tequ\t0%04Xh" % (k, v), "W%d:\tequ\t0%04Xh" % (k, v))
        w.both("", "")
        w.both("\torg\t0", "\torg\t0")

    def data_block(self):
        w, rng = self.w, self.rng
        name = self.data_names[self.data_done]
        self.data_done += 1
        w.both("%s:" % name, "%s:" % name)
        for _ in range(rng.randrange(1, 4)):
            r = rng.randrange(5)
            if r == 0:
                items = [self.byte_operand() for _ in range(rng.randrange(1, 9))]
                w.both("\tdb\t" + ",".join(a for a, _ in items), "\tdefb\t" + ",".join(z for _, z in items),
                       len(items))
            elif r == 1:
                items = [self.word_operand(None) for _ in range(rng.randrange(1, 5))]
                items = [("0", "0") if a == "$" else (a, z) for a, z in items]
                w.both("\tdw\t" + ",".join(a for a, _ in items), "\tdefw\t" + ",".join(z for _, z in items),
                       2 * len(items))
            elif r == 2:
                n = rng.randrange(1, 9)
                w.both("\tds\t%d" % n, "\tdefs\t%d" % n, n)
                w.both("\tdb\t0", "\tdefb\t0", 1)  # the reserved bytes never end the program
            else:
                text = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789") for _ in range(rng.randrange(3, 16)))
                kind = rng.choice(["text", "textz", "texts", "dt"])
                if kind in ("text", "dt"):
                    w.both("\t%s\t/%s/" % (kind, text), '\tdefm\t"%s"' % text, len(text))
                elif kind == "textz":
                    w.both("\ttextz\t/%s/" % text, '\tdefm\t"%s"\n\tdefb\t0' % text, len(text) + 1)
                else:
                    last = ord(text[-1]) | 0x80
                    z = ('\tdefm\t"%s"\n\tdefb\t%d' % (text[:-1], last)) if len(text) > 1 else "\tdefb\t%d" % last
                    w.both("\ttexts\t/%s/" % text, z, len(text))

    def routine(self, i, body_lines):
        w, rng = self.w, self.rng
        name = self.routine_names[i]
        w.both("; %s: %s" % (name, self.comment()), "; %s: %s" % (name, self.comment()))
        w.both("%s:" % name if rng.randrange(2) else name, "%s:" % name)
        loops = []  # (anvil name, zilog name, address) of the local loop labels so far
        lines = 0
        while lines < body_lines:
            r = rng.randrange(100)
            if r < 30:
                w.both("; " + self.comment(), "; " + self.comment())
            elif r < 39:
                w.both("", "")
            elif r < 42 and len(loops) < 4:  # a local loop label, reused in every routine
                local = "..l%d" % (len(loops) + 1)
                zname = "%s_l%d" % (name, len(loops) + 1)
                loops.append((local, zname, w.address))
                w.both("%s:" % local if rng.randrange(2) else "\t" + local + ":", "%s:" % zname)
            elif r < 43:  # two statements on one line
                a1, z1 = rng.choice(BLANK)
                w.both(" %s ! %s" % (a1, "inx h"), "\t%s\n\tinc hl" % z1, 2)
            elif r < 44:  # a conditional block
                k = rng.randrange(self.n_bytes)
                taken = self.byte_values[k] != 0
                w.both("\tif\tK%d" % k, "\tif\tK%d" % k)
                if taken:
                    w.code("inr a", "inc a", 1)
                    w.both("\telse", "\telse")
                    w.both(" dcr a", "\tdec a")
                else:
                    w.both(" dcr a", "\tdec a")
                    w.both("\telse", "\telse")
                    w.code("inr a", "inc a", 1)
                w.both("\tendif", "\tendif")
                lines += 4
            elif not self.instruction(i):
                if loops and rng.randrange(2):  # back to a local loop label in range
                    local, zname, at = rng.choice(loops)
                    if w.address + 2 - at <= 128:
                        m, z = rng.choice(REL + [("djnz", "djnz ")])
                        w.code("%s %s" % (m, local), z + zname, 2)
                    else:
                        w.code("jnz %s" % local, "jp nz,%s" % zname, 3)
                elif self.skip_count < self.n_skips:  # a short forward skip to a label of its own
                    skip = "Skip%d" % self.skip_count
                    self.skip_count += 1
                    m, z = rng.choice(REL)
                    w.code("%s %s" % (m, skip), z + skip, 2)
                    for _ in range(rng.randrange(1, 4)):
                        self.instruction(i) or w.code("nop", "nop", 1)
                        lines += 1
                    w.both("%s:" % skip, "%s:" % skip)
                else:
                    w.code("jmp $+3", "jp $+3", 3)
            lines += 1
        m, z = rng.choice(RETURNS)
        w.code(m, z, 1)
        w.code("ret", "ret", 1)

    def generate(self):
        self.header()
        fixed = len(self.w.anvil) + 2
        per_routine_overhead = 3
        data_lines = self.n_data * 4
        body = max(1, (self.args.lines - fixed - data_lines - self.n_routines * per_routine_overhead) // self.n_routines)
        data_every = max(1, self.n_routines // self.n_data)
        for i in range(self.n_routines):
            if self.w.wrap and self.w.address > 0xF000:
                self.w.both("\torg\t0", "\torg\t0")
                self.w.address = 0
            self.routine(i, body)
            if i % data_every == 0 and self.data_done < self.n_data:
                self.data_block()
        while self.data_done < self.n_data:
            self.data_block()
        self.w.both("\tend\t%s" % self.routine_names[0], "\tend")
        if not self.w.wrap and self.w.address > 0x10000:
            sys.exit("gen.py: the program needs %d bytes, more than 64 KB; use fewer lines or --wrap"
                     % self.w.address)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--lines", type=int, default=60000)
    ap.add_argument("--symbols", type=int, default=4000)
    ap.add_argument("--seed", type=int, default=8080)
    ap.add_argument("--wrap", action="store_true")
    ap.add_argument("--anvil", required=True)
    ap.add_argument("--zilog")
    args = ap.parse_args()
    p = Program(args)
    p.generate()
    with open(args.anvil, "w", newline="\r\n") as f:
        f.write("\n".join(p.w.anvil) + "\n")
    if args.zilog:
        with open(args.zilog, "w") as f:
            f.write("\n".join(p.w.zilog) + "\n")
    print("%s: %d lines, %d symbols, %d bytes" % (args.anvil, len(p.w.anvil), args.symbols, p.w.bytes),
          file=sys.stderr)


if __name__ == "__main__":
    main()
