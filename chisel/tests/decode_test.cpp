// Instruction decoding with the shipped page files: the forms, the hex text layout, the colours,
// the operand kinds and options, and instructions cut short by the end of the input.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

using namespace chisel;
using chisel::testing::Bench;
using chisel::testing::Bytes;

namespace {
// The colour expected at the start of each case marked Blue: jr, djnz, exaf, exx and the CB, DD,
// ED and FD forms. Every other case is expected to start in a different colour.
constexpr richtext::Rgb kBlue{0, 0, 255};

// The listing line of the instruction at `address` (without CR LF), or "" when there is none.
std::string ListingLine(const richtext::Document& listing, const std::string& address) {
    const std::string& t = listing.Text();
    // The leading "\n" and trailing tab stop "0100" from matching inside a hex field, an operand
    // or a label such as L_0100.
    const std::size_t at = t.find("\n" + address + "\t");
    // A line at offset 0 has no newline before it, so it is tested on its own. Otherwise the start
    // is one past the matched "\n". For "\t05\tB_05...\r\n0100\t3E...", the match at the "\n"
    // gives the offset of "0100".
    const std::size_t start = t.rfind(address + "\t", 0) == 0 ? 0 : (at == std::string::npos ? at : at + 1);
    if (start == std::string::npos) return "";
    // With no CR LF behind the line, find gives npos and substr keeps the rest of the text.
    return t.substr(start, t.find("\r\n", start) - start);
}
}  // namespace

TEST(ChiselDecode, FormsHexTextsAndColours) {
    const struct {
        std::string Bytes;
        std::string Line;  // listing line of the instruction at 0100
        bool Blue;
    } cases[] = {
        {Bytes({0x00}), "0100\t00 \t\tnop", false},
        {Bytes({0x3E, 0x05}), "0100\t3E 05\t\tmvi\ta,B_05", false},
        {Bytes({0xC3, 0x00, 0x02}), "0100\tC3 0200\t\tjmp\tL_0200", false},
        {Bytes({0x21, 0x34, 0x12}), "0100\t21 1234\t\tlxi\th,W_1234", false},
        {Bytes({0x32, 0x34, 0x12}), "0100\t32 1234\t\tsta\tL_1234", false},
        {Bytes({0x18, 0xFE}), "0100\t18 FE\tL_0100\tjr\tL_0100", true},
        {Bytes({0x10, 0x05}), "0100\t10 05\t\tdjnz\tL_0107", true},
        {Bytes({0x08}), "0100\t08 \t\texaf", true},
        {Bytes({0xD9}), "0100\tD9 \t\texx", true},
        {Bytes({0xFF}), "0100\tFF \t\trst\t7", false},
        {Bytes({0xDB, 0x10}), "0100\tDB 10\t\tin\tB_10", false},
        {Bytes({0xED, 0x43, 0x34, 0x12}), "0100\tED43 1234\t\tsbcd\tL_1234", true},
        {Bytes({0xED, 0xB0}), "0100\tEDB0 \t\tldir", true},
        {Bytes({0xED, 0x00, 0x12}), "0100\tED00 12\t\tin0\tb,B_12", true},
        {Bytes({0xED, 0x39, 0x12}), "0100\tED39 12\t\tout0\tB_12,a", true},
        {Bytes({0xED, 0x77}), "0100\tED77 \t\tdb\t0EDH,077H", true},
        {Bytes({0xCB, 0x07}), "0100\tCB07 \t\trlcr\ta", true},
        {Bytes({0xCB, 0x36}), "0100\tCB36 \t\tsllr\tm", true},
        {Bytes({0xCB, 0x7E}), "0100\tCB7E \t\tbit\t7,m", true},
        {Bytes({0xDD, 0x7E, 0x05}), "0100\tDD7E 05\t\tmov\ta,D_05(ix)", true},
        {Bytes({0xFD, 0x77, 0xFE}), "0100\tFD77 FE\t\tmov\tD_FE(iy),a", true},
        {Bytes({0xDD, 0x36, 0x02, 0x41}), "0100\tDD36 0241\t\tmvi\tD_02(ix),B_41", true},
        {Bytes({0xDD, 0x21, 0x00, 0x80}), "0100\tDD21 8000\t\tlxi\tix,W_8000", true},
        {Bytes({0xFD, 0x2A, 0x00, 0x80}), "0100\tFD2A 8000\t\tliyd\tL_8000", true},
        {Bytes({0xDD, 0xE9}), "0100\tDDE9 \t\tpcix", true},
        {Bytes({0xDD, 0x29}), "0100\tDD29 \t\tdad\tix", true},
        {Bytes({0xDD, 0x00}), "0100\tDD00 \t\tdb\t0DDH,000H", true},
        {Bytes({0xDD, 0xCB, 0x05, 0x06}), "0100\tDDCB 0506\t\trlcr\tD_05(ix)", true},
        {Bytes({0xFD, 0xCB, 0x05, 0x06}), "0100\tFDCB 0506\t\trlcr\tD_05(iy)", true},
        {Bytes({0xFD, 0xCB, 0x02, 0x7E}), "0100\tFDCB 027E\t\tbit\t7,D_02(iy)", true},
        // Cut short by the end of the input: the bytes that exist, as data, marked.
        {Bytes({0xC3, 0x00}),
         "0100\tC3 00\t\tdb\t0C3H,000H\t; incomplete instruction: the input ends inside it", false},
        {Bytes({0xDD}), "0100\tDD\t\tdb\t0DDH\t; incomplete instruction: the input ends inside it", true},
        {Bytes({0xED, 0x43, 0x34}),
         "0100\tED43 34\t\tdb\t0EDH,043H,034H\t; incomplete instruction: the input ends inside it", true},
        {Bytes({0xFD, 0xCB, 0x05}),
         "0100\tFDCB 05\t\tdb\t0FDH,0CBH,005H\t; incomplete instruction: the input ends inside it", true},
    };
    // A new Bench for each case, so no symbol or colour from one case leaks into the next.
    for (const auto& c : cases) {
        Bench b;
        b.RunBinary(c.Bytes);
        const std::string line = ListingLine(b.Listing, "0100");
        EXPECT_EQ(line, c.Line);
        // The colour is checked at the line's first character, where the address column begins.
        const std::size_t at = b.Listing.Text().find(line);
        EXPECT_EQ(b.Listing.ColorAt(at) == kBlue, c.Blue) << c.Line;
        EXPECT_EQ(b.Listing.Color(), richtext::kBlack) << "the insertion colour returns to black";
    }
}

TEST(ChiselDecode, IncompleteInstructionRecordsNoOperand) {
    Bench b;
    // DD 36 needs a displacement and an immediate byte. With only the displacement present,
    // nothing is recorded: no symbol and no EQU line ahead of the db.
    b.RunBinary(Bytes({0xDD, 0x36, 0x05}));
    EXPECT_EQ(b.Engine.UsedSymbols(), 0);
    EXPECT_EQ(b.Source.Text(),
              "\tdb\t0DDH,036H,005H\t; incomplete instruction: the input ends inside it\r\n");
}

// Relative targets outside 0000-FFFF are not reduced: one below zero gets a symbol and an EQU
// value that assemble to the same displacement; one above FFFF keeps its five digits.
TEST(ChiselDecode, RelativeTargetsOutsideTheAddressSpace) {
    Bench below;
    // JR 80 at 0000 has displacement -128, so the target is 0000 + 2 - 128 = -126, written as
    // -007E.
    below.RunBinary(Bytes({0x18, 0x80}), "0000");
    EXPECT_EQ(below.Source.Text(), "L_M007E\tequ\t-0007EH\r\n\tjr\tL_M007E\r\n");
    // The same input is run again in the same engine. Without the compatible form, the constant is
    // written as -&H007E.
    below.Engine.Opt.AsmCompatible = false;
    below.Engine.Run("in.bin");
    EXPECT_EQ(below.Source.Text(), "L_M007E\tequ\t-&H007E\r\n\tjr\tL_M007E\r\n");
    // Without 16-bit EQUs, the out-of-range target goes into the operand as a constant and no
    // symbol is made.
    below.Engine.Opt.Write16BitEqus = false;
    below.Engine.Run("in.bin");
    EXPECT_EQ(below.Source.Text(), "\tjr\t-&H007E\r\n");

    Bench above;
    // The target is FFFE + 2 + 127 = 1007F, past FFFF and kept as is.
    above.RunBinary(Bytes({0x18, 0x7F}), "FFFE");
    EXPECT_EQ(above.Source.Text(), "L_1007F\tequ\t01007FH\r\n\tjr\tL_1007F\r\n");
}

TEST(ChiselDecode, OptionsChangeKindsAndColumns) {
    Bench b;
    // With this option the displacement becomes a B_ symbol with a hex EQU. Without it (116), it
    // becomes a D_ symbol with a decimal value.
    b.Engine.Opt.All8BitEqusAsByte = true;
    b.RunBinary(Bytes({0xDD, 0x7E, 0x05}));
    EXPECT_EQ(b.Source.Text(), "B_05\tequ\t005H\r\n\tmov\ta,B_05(ix)\r\n");
    b.Engine.Opt.All8BitEqusAsByte = false;
    b.Engine.Run("in.bin");
    EXPECT_EQ(b.Source.Text(), "D_05\tequ\t5\r\n\tmov\ta,D_05(ix)\r\n");

    // The input is swapped for lxi h,4241, so the 16-bit operand can be checked under the next two
    // settings.
    b.Files.Files["in.bin"] = Bytes({0x21, 0x41, 0x42});
    b.Engine.Opt.All16BitEqusAsAddress = true;
    b.Engine.Run("in.bin");
    EXPECT_EQ(b.Source.Text(), "L_4241\tequ\t04241H\r\n\tlxi\th,L_4241\r\n");
    b.Engine.Opt.All16BitEqusAsAddress = false;
    // The ASCII column shows the printable form of the bytes: 21 41 42 gives "!AB", and the EQU
    // line shows its value's two bytes as "AB".
    b.Engine.Opt.AsciiColumn = true;
    b.Engine.Run("in.bin");
    EXPECT_EQ(b.Listing.Text(), "\t4241\tAB\tW_4241\tequ\t04241H\r\n0100\t21 4241\t!AB\t\tlxi\th,W_4241\r\n");
}

TEST(ChiselDecode, ListAllPassesWritesEveryPassWithConstants) {
    Bench b;
    b.Engine.Opt.ListAllPasses = true;
    b.RunBinary(Bytes({0xC3, 0x00, 0x01}));
    // Earlier passes have no symbols yet and write the jump target as a constant. Only the output
    // pass labels 0100 and uses L_0100.
    EXPECT_EQ(b.Source.Text(), "\tjmp\t&H0100\r\n\tjmp\t&H0100\r\nL_0100\tjmp\tL_0100\r\n");
    EXPECT_EQ(b.Hex.Text(), "\r\n0100 C3 00 01\r\n0100 C3 00 01\r\n0100 C3 00 01");
}

// Pages written for the test: the markers mean something only where the decoder looks for them.
TEST(ChiselDecode, MarkersOutsideTheirPlacesArePrintedLiterally) {
    Bench b(false);
    // Page0 has no entry for 08 or FD's follower, so each unknown byte becomes UI plus its hex. An
    // empty ED page leaves ED 00 as "ED00". An empty FD page takes only the FD byte, leaving 01 to
    // decode as "UI01".
    b.Files.Files["pages/Page0.ops"] =
        "3E,mvi,a,YY\nCB,PBCB,NULL,NULL\nDD,PBDD,NULL,NULL\nED,PBED,NULL,NULL\n";
    b.Files.Files["pages/PageCB.ops"] = "06,rlc,m,NULL\n07,odd,YY,AAAA\n";
    // The DD page's CB entry sends DD CB 05 06 to the CB page, where "m" becomes D_05(ix). The IY
    // in "mov a,IY", like YY and AAAA on the CB page, is printed as written.
    b.Files.Files["pages/PageDD.ops"] = "CB,PBCB,PBCB,NULL\n7E,mov,a,IY\n";
    b.Files.Files["pages/PageED.ops"] = "";
    b.Files.Files["pages/PageFD.ops"] = "";
    b.RunBinary(
        Bytes({0x08, 0xCB, 0x07, 0xCB, 0x06, 0xDD, 0xCB, 0x05, 0x06, 0xDD, 0x7E, 0xED, 0x00, 0xFD, 0x01}));
    EXPECT_EQ(b.Source.Text(),
              "D_05\tequ\t5\r\n"
              "\tUI08\r\n"
              "\todd\tYY,AAAA\r\n"
              "\trlc\tm\r\n"
              "\trlc\tD_05(ix)\r\n"
              "\tmov\ta,IY\r\n"
              "\tED00\r\n"
              "\tUIFD\r\n"
              "\tUI01\r\n");
}

// A window repaints at every yield: by then the views hold every line written so far.
TEST(ChiselDecode, ViewsAreCurrentAtEveryYield) {
    Bench b;
    std::vector<std::string> seen;
    // The source view is recorded at each yield of the output pass only.
    b.Engine.Hooks.ProcessEvents = [&] {
        if (b.Engine.CurrentPass == kOutputPass) seen.push_back(b.Source.Text());
    };
    b.RunBinary(Bytes({0x3E, 0x05, 0x00}));
    // Four block scans of the one entry, two instructions, and the attempt that meets the end.
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    const std::vector<std::string> expected = {"", "B_05\tequ\t005H\r\n",
                                               "B_05\tequ\t005H\r\n\tmvi\ta,B_05\r\n",
                                               "B_05\tequ\t005H\r\n\tmvi\ta,B_05\r\n\tnop\r\n"};
    EXPECT_EQ(seen, expected);
}
