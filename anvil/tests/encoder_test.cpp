// Instruction matching and encoding: every operand shape, the index forms and the diagnostics.
#include <gtest/gtest.h>

#include "harness.h"

namespace anvil::test {

namespace {
using Case = SourceCase;
// Every case is assembled after " org 100h", so $ is 100h. z80 goes to both box flags and is true
// by default, which keeps the Z80 and index warnings out.
void Check(const std::string& table, const Case& c, bool z80 = true) {
    ExpectAssembles(c, " org 100h\n", table, z80);
}
}  // namespace

// rst and bit keep only the low three bits of their number: 9 and −2147483647 both give 1, while
// 2147483647 and −1 give 7.
TEST(Encoder, ExampleTableShapes) {
    // jr offsets count from the next instruction at 102h. $ gives −2 (FE), and $+129 gives 127
    // (7F). $+130 gives 128, which is out of range and kept as 80. $−126 gives −128, and $−127
    // gives −129, whose low byte is 7F.
    const Case cases[] = {
        {" mov a,m", "7E", ""},
        {" mov 5(ix),a", "DD 77 05", ""},
        {" mov m,m", "76", "-Memory to Memory NOT allowed - m,m"},
        {" mvi 3(iy),0", "FD 36 03 00", ""},
        {" lxi ix,100h", "DD 21 00 01", ""},
        {" push psw", "F5", ""},
        {" push sp", "F5", "-sp NOT allowed - sp"},
        {" push ix", "DD E5", ""},
        {" ldax d", "1A", ""},
        {" ldax h", "0A", "-Only bc or de allowed - h"},
        {" ldax a", "1A", "-Register NOT 16 bits - a|-Only bc or de allowed - a"},
        {" rlc b", "CB 00", ""},
        {" rlc 5(ix)", "DD CB 05 06", ""},
        {" bit 7,2(iy)", "FD CB 02 7E", ""},
        {" jr $", "18 FE", ""},
        {" jr $+129", "18 7F", ""},
        {" jr $+130", "18 80", "-Bad Range - 128"},
        {" jr $-126", "18 80", ""},
        {" jr $-127", "18 7F", "-Bad Range - -129"},
        {" rst 7", "FF", ""},
        {" rst 9", "CF", ""},  // masked to three bits, no range check
        {" rst 2147483647", "FF", ""},
        {" rst -2147483647", "CF", ""},
        {" bit 2147483647,a", "CB 7F", ""},
        {" bit -1,b", "CB 78", ""},
        {" mov a,(ix)", "DD 7E 00", "-Null operand - "},
        {" mov a", "78", "-Bad register - "},
        {" mov q,a", "47", "-Bad register - q"},
        {" mov a,128(ix)", "DD 7E 80", "-Signed Value out of Range - 128 - 128"},
        {" mov a,-1(IX)", "DD 7E FF", ""},
        {" mvi A,0FFh", "3E FF", ""},
        {" mvi a,256", "3E 00", "-Value out of Range - 256 - 256"},
        {" mov sp,a", "77", "-Register NOT 8 bits - sp"},
        {" lxi b", "01 00 00", "-Null operand - "},
    };
    // Each case runs as its own assembly against the example table.
    for (const Case& c : cases) Check(kExampleOpTable, c);
}

TEST(Encoder, Z80AndIndexWarningsWhenTheBoxesAreClear) {
    // With the boxes clear, a Z80-family record draws a Z80 Warning naming the mnemonic, and an
    // index operand draws a z80 warning naming the operand. mov a,b stays silent.
    const Case cases[] = {
        {" rlc b", "CB 00", "-Z80 Warning - rlc"},
        {" mov a,5(ix)", "DD 7E 05", "-z80 warning  - (ix)"},
        {" push X", "DD E5", "-z80 warning  - X"},
        {" mov a,b", "78", ""},
    };
    for (const Case& c : cases) Check(kExampleOpTable, c, false);
}

TEST(Encoder, KitTableShapes) {
    // The table shipped in the source tree, not the inline example.
    const std::string kit = KitOpTable();
    const Case cases[] = {
        {" adi 5", "C6 05", ""},
        {" out 0FAh", "D3 FA", ""},
        {" add 5(ix)", "DD 86 05", ""},
        {" inr -2(iy)", "FD 34 FE", ""},
        {" inr x", "DD 24 00", "-Register NOT 8 bits - x"},
        {" inp b", "ED 40", ""},
        {" outp 1(ix)", "DD ED 71 01", "-ix or iy NOT allowed - 1(ix)"},
        {" tst 1(ix)", "DD ED 34 01", "-ix or iy NOT allowed - 1(ix)"},
        {" lda 1234h", "3A 34 12", ""},
        {" jmp -1", "C3 FF FF", ""},
        {" djnz $+2", "10 00", ""},
        {" dad ix", "DD 29", ""},
        {" dadx h", "DD 29", ""},
        {" dadx ix", "DD 29", "-Illegal use of  - ix"},
        {" dsbc sp", "ED 72", ""},
        {" xchg a", "EB", "-No Operands Allowed - a"},
        {" in0 a,20h", "ED 38 20", ""},
        {" out0 20h,c", "ED 09 20", ""},
        {" in0 1(ix),5", "DD ED 30 01 05", "-ix or iy NOT allowed - 1(ix),5"},
        {" sllr m", "CB 36", ""},
        {" set 3,m", "CB DE", ""},
        {" res 0,0(ix)", "DD CB 00 86", ""},
        {" lxi sp,-2", "31 FE FF", ""},
        {" push b", "C5", ""},
        {" push sp", "F5", "-sp NOT allowed - sp"},  // sp's pair code is psw's here
        {" pop SP", "F1", "-sp NOT allowed - SP"},
        {" push psw", "F5", ""},
        {" lxi SP,0", "31 00 00", ""},
        {" pop y", "FD E1", ""},
        {" stax d", "12", ""},
        {" mov (hl),b", "70", ""},
        {" mov 1(ix),2(iy)", "FD DD 76 02 01", "-Memory to Memory NOT allowed - 1(ix),2(iy)"},
        {" tsti 0FFh", "ED 64 FF", ""},
        {" slp", "ED 76", ""},
        {" im2", "ED 5E", ""},
        {" lixd 8000h", "DD 2A 00 80", ""},
        {" pcix", "DD E9", ""},
        {" nosuch a", "", "-Invalid Operation - nosuch"},
    };
    for (const Case& c : cases) Check(kit, c);
}

TEST(Encoder, HexTextOfTheListing) {
    Assembly a;
    // The address column advances by each instruction's length: 2, 2, 3 and 3 bytes give 0000,
    // 0002, 0004, 0007 and 000A.
    a.Run(" mvi a,12h\n adi 5\n jmp 1234h\n lxi h,1234h\n mov 5(ix),a\n");
    const std::string& t = a.Listing.Text();
    for (const char* line : {"0000\t3E12\t\tmvi\ta,12h\t\r\n", "0002\tC605 \t\tadi\t5\t\r\n",
                             "0004\tC31234 \t\tjmp\t1234h\t\r\n", "0007\t211234\t\tlxi\th,1234h\t\r\n",
                             "000A\tDD7705\t\tmov\t5(ix),a\t\r\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
}

// What the six fields of a record say beyond its bytes is worked out when the table loads: the family
// in any letter case decides the warnings and the index rules (the listing's colours only where it is
// written in lower case), and the rules of single instructions go by the record's mnemonic.
TEST(Encoder, FamiliesInAnyCaseAndTheRulesOfSingleInstructions) {
    // Each record has six comma-separated fields. The last one is the family, written here as Z80,
    // Z180 or z80.
    const std::string table =
        "rlc,0,0,regormemsrev,203,Z80\n"
        "mlt,76,0,rp2,237,Z180\n"
        "tst,4,0,regormemd,237,Z180\n"
        "dadx,9,0,rp2,NO,Z80\n"
        "dad,9,0,rp2,NO,8080\n"
        "inp,64,0,regormemd,237,z80\n"
        "push,197,0,rp2,NO,8080\n"
        "mov,64,0,memregmem,NO,8080\n";
    const Case cases[] = {
        {" rlc b", "CB 00", "-Z80 Warning - rlc"},
        {" mlt b", "ED 4C", "-Z180 Warning - mlt"},
        {" tst 1(ix)", "DD ED 34 01",
         "-Z180 Warning - tst|-z80 warning  - (ix)|-ix or iy NOT allowed - 1(ix)"},
        {" dadx ix", "29", "-Z80 Warning - dadx|-z80 warning  - ix|-Illegal use of  - ix"},
        {" dad ix", "DD 29", "-z80 warning  - ix"},
        {" inp 1(ix)", "DD ED 70 01",
         "-Z80 Warning - inp|-z80 warning  - (ix)|-ix or iy NOT allowed - 1(ix)"},
        {" push SP", "F5", "-sp NOT allowed - SP"},
    };
    // With the boxes clear, every Z80 or Z180 family record, in any letter case, draws its family
    // warning.
    for (const Case& c : cases) Check(table, c, false);

    // A second run with the same table checks the listing colours of the two spellings of the Z80
    // family.
    Assembly a(table);
    a.Run(" rlc b\n inp b\n", false, false);
    const richtext::Document& d = a.Listing;
    EXPECT_EQ(d.ColorAt(d.Text().find("\trlc")), listing_colors::kPlain) << "family written \"Z80\"";
    EXPECT_EQ(d.ColorAt(d.Text().find("\tinp")), listing_colors::kZ80);
}

}  // namespace anvil::test
