// Operand symbols, code labels, EQU blocks, the table's limit, and stopping a run.
#include <gtest/gtest.h>

#include "tables/text_helpers.h"
#include "test_support.h"

using namespace chisel;
using chisel::testing::Bench;
using chisel::testing::Bytes;

// Input starts at 0100 by default. C3 03 01 jumps to 0103, where the next instruction starts, so
// that line carries label L_0103. C3 01 01 jumps to 0101, inside the jmp itself, so L_0101 gets an
// EQU line instead.
TEST(ChiselSymbols, LabelsAndEquBlocks) {
    const struct {
        const char* Name;
        std::string Bytes;
        bool Equ8, Equ16;
        std::string Source;
    } cases[] = {
        {"jump to an instruction start", Bytes({0xC3, 0x03, 0x01, 0x00}), true, true,
         "\tjmp\tL_0103\r\nL_0103\tnop\r\n"},
        {"jump into the middle of an instruction", Bytes({0xC3, 0x01, 0x01}), true, true,
         "L_0101\tequ\t00101H\r\n\tjmp\tL_0101\r\n"},
        {"16-bit EQUs off: data address as constant, instruction start as label",
         Bytes({0xCD, 0x00, 0x20, 0xCD, 0x03, 0x01}), true, false,
         "\tcall\t&H2000\r\nL_0103\tcall\tL_0103\r\n"},
        {"8-bit EQUs off", Bytes({0x3E, 0x3E}), false, true, "\tmvi\ta,&H3E\r\n"},
        {"one value as data and as displacement", Bytes({0x3E, 0x05, 0xDD, 0x7E, 0x05}), true, true,
         "D_05\tequ\t5\r\nB_05\tequ\t005H\r\n\tmvi\ta,B_05\r\n\tmov\ta,D_05(ix)\r\n"},
        {"blocks in first-met order, not sorted",
         Bytes({0x3E, 0x09, 0x06, 0x03, 0x0E, 0x09, 0x11, 0x02, 0x00, 0x01, 0x01, 0x00}), true, true,
         "B_09\tequ\t009H\r\nB_03\tequ\t003H\r\nW_0002\tequ\t00002H\r\nW_0001\tequ\t00001H\r\n"
         "\tmvi\ta,B_09\r\n\tmvi\tb,B_03\r\n\tmvi\tc,B_09\r\n\tlxi\td,W_0002\r\n\tlxi\tb,W_0001\r\n"},
        {"empty input", "", true, true, ""},
    };
    for (const auto& c : cases) {
        // A fresh Bench for each case keeps one case's symbols and options from reaching the next.
        Bench b;
        b.Engine.Opt.Write8BitEqus = c.Equ8;
        b.Engine.Opt.Write16BitEqus = c.Equ16;
        b.RunBinary(c.Bytes);
        EXPECT_EQ(b.Source.Text(), c.Source) << c.Name;
    }
}

// Displacement FE is signed and always prints as decimal -2. Byte data FE follows AsmCompatible:
// 0FEH when it is on, &HFE when it is off.
TEST(ChiselSymbols, NegativeDisplacementIsDecimalWhateverAsmCompatible) {
    for (bool asmComp : {true, false}) {
        Bench b;
        b.Engine.Opt.AsmCompatible = asmComp;
        b.RunBinary(Bytes({0xDD, 0x7E, 0xFE, 0x3E, 0xFE}));
        EXPECT_EQ(b.Source.Text(), std::string("D_FE\tequ\t-2\r\nB_FE\tequ\t") + (asmComp ? "0FEH" : "&HFE") +
                                       "\r\n\tmov\ta,D_FE(ix)\r\n\tmvi\ta,B_FE\r\n");
    }
}

// Calls SymbolFor and LabelFor directly to show how each pass answers. The collect pass records
// each value and kind once and answers with the constant form; the mark pass flags an Address
// entry as a code label; only the output pass answers LabelFor.
TEST(ChiselSymbols, PassesAnswerDifferently) {
    Bench b;
    Disassembler& e = b.Engine;
    e.ClearSymbols();
    e.CurrentPass = kCollectPass;
    EXPECT_EQ(e.SymbolFor("0100", SymbolKind::Address), "&H0100");
    EXPECT_EQ(e.SymbolFor("0100", SymbolKind::WordData), "&H0100");
    EXPECT_EQ(e.SymbolFor("0100", SymbolKind::Address), "&H0100");
    // Three calls but two entries: the second Address 0100 matches the first, while WordData 0100
    // is a separate entry.
    EXPECT_EQ(e.UsedSymbols(), 2);
    EXPECT_EQ(e.LabelFor("0100"), "");
    e.CurrentPass = kMarkPass;
    EXPECT_EQ(e.SymbolFor("0100", SymbolKind::Address), "&H0100");
    EXPECT_EQ(e.LabelFor("0100"), "");
    // Entries are indexed in first-met order: 0 is the Address entry, 1 the WordData entry.
    EXPECT_TRUE(e.OperandSymbols[0].IsCodeLabel);
    EXPECT_FALSE(e.OperandSymbols[1].IsCodeLabel);
    e.CurrentPass = kOutputPass;
    EXPECT_EQ(e.LabelFor("0100"), "L_0100");
    EXPECT_EQ(e.LabelFor("0200"), "");
    e.Opt.Write16BitEqus = false;
    // With 16-bit EQUs off, an entry flagged as a code label still answers with its label, while a
    // plain data value falls back to the constant.
    EXPECT_EQ(e.SymbolFor("0100", SymbolKind::Address), "L_0100");   // a code label stays a label
    EXPECT_EQ(e.SymbolFor("0100", SymbolKind::WordData), "&H0100");  // data does not
}

// The table keeps 4,097 values; later ones print as symbols without an EQU line and are counted.
TEST(ChiselSymbols, FullTableRecordsNoMoreValues) {
    Bench b;
    std::string bytes;
    for (int v = 0; v < kOperandSymbolEntries + 3; ++v) {
        // The low byte comes first, so v = 0x101 gives 21 01 41, which is lxi h,4101h; every v
        // gives a distinct word value.
        bytes += Bytes({0x21, v & 0xFF, 0x40 + (v >> 8)});  // lxi h,4000h+v
    }
    b.RunBinary(bytes);
    EXPECT_EQ(b.Engine.UsedSymbols(), kOperandSymbolEntries);
    EXPECT_EQ(b.Engine.UnrecordedValues, 3);
    // The front ends' warning, word for word (chisel-cli prints it behind "chisel-cli: warning: ").
    const std::vector<Message> warnings = b.Engine.Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Id, MessageId::OperandTableFull);
    EXPECT_EQ(SeverityOf(warnings[0].Id), Severity::Warning);
    EXPECT_EQ(MessageText(warnings[0]),
              "the table of 4097 operand values is full; 3 later values got no entry, "
              "so their symbols have no EQU line and no label");
    // kOperandSymbolEntries is 4097, so the last value is 4000h + 4099 = 5002h and the last
    // recorded one is 4000h + 4096 = 5000h. The unrecorded value still prints as W_5002 but has no
    // EQU line.
    const std::string lastValue = Hex4(0x4000 + kOperandSymbolEntries + 2);
    const std::string& s = b.Source.Text();
    EXPECT_NE(s.find("\tlxi\th,W_" + lastValue + "\r\n"), std::string::npos);
    EXPECT_EQ(s.find("W_" + lastValue + "\tequ"), std::string::npos);
    EXPECT_NE(s.find("W_" + Hex4(0x4000 + kOperandSymbolEntries - 1) + "\tequ"), std::string::npos);
    // The next run starts without warnings.
    b.RunBinary(Bytes({0x21, 0x00, 0x40}));
    EXPECT_TRUE(b.Engine.Warnings().empty());
}

TEST(ChiselSymbols, StopDuringPassTwoEndsTheRun) {
    Bench b;
    int yields = 0;
    // The hook runs during the passes; setting StopRequested on its second call ends the run.
    b.Engine.Hooks.ProcessEvents = [&] {
        if (++yields == 2) b.Engine.StopRequested = true;
    };
    EXPECT_EQ(b.RunBinary(Bytes({0x3E, 0x01, 0x3E, 0x02, 0x3E, 0x03})), RunResult::Stopped);
    // CurrentPass is still kCollectPass, so the stop came before any later pass, and nothing was
    // written to the listing or the source.
    EXPECT_EQ(b.Engine.CurrentPass, kCollectPass);
    EXPECT_EQ(b.Engine.UsedSymbols(), 2);  // the values met before the stop
    EXPECT_EQ(b.Listing.Text(), "");
    EXPECT_EQ(b.Source.Text(), "");
}

TEST(ChiselSymbols, StopDuringTheEquBlocksEndsEveryBlock) {
    Bench b;
    int yields = 0;
    bool inPassZero = false;
    b.Engine.Hooks.ProcessEvents = [&] {
        // The count restarts the first time the hook sees kOutputPass, so the stop lands on the
        // second call within the output pass rather than the second call of the whole run.
        if (b.Engine.CurrentPass == kOutputPass && !inPassZero) {
            inPassZero = true;
            yields = 0;
        }
        if (inPassZero && ++yields == 2) b.Engine.StopRequested = true;
    };
    // Three ByteData values; the stop comes after the second entry of the Displacement block's
    // scan, before any ByteData line.
    EXPECT_EQ(b.RunBinary(Bytes({0x3E, 0x01, 0x3E, 0x02, 0x3E, 0x03})), RunResult::Stopped);
    // No partial EQU block reaches the source: a stop while the blocks are being scanned leaves
    // the source empty.
    EXPECT_EQ(b.Source.Text(), "");
}
