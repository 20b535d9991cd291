// The opcode table file: records, kinds, prefixes, limits and the reports of a table that cannot be used.
#include <gtest/gtest.h>

#include "harness.h"

namespace anvil::test {

// Kind words are matched without regard to case, and a word that names no kind gives
// OperandKind::None instead of an error; the kit-table test below relies on None to spot a record
// with an unknown kind.
TEST(OpTable, ClassifiesKindWordsCaseInsensitively) {
    EXPECT_EQ(ModAnvil::ClassifyKind("blank"), OperandKind::Blank);
    EXPECT_EQ(ModAnvil::ClassifyKind("RegOrMemData"), OperandKind::RegOrMemData);
    EXPECT_EQ(ModAnvil::ClassifyKind("regdata"), OperandKind::RegData);
    EXPECT_EQ(ModAnvil::ClassifyKind("regport"), OperandKind::RegPort);
    EXPECT_EQ(ModAnvil::ClassifyKind("nonsense"), OperandKind::None);
}

TEST(OpTable, ReadsQuotedFieldsBlanksAndRecordsSpanningLines) {
    // The text holds a quoted mnemonic, an opcode padded with blanks, a CRLF line end, a record
    // whose six fields run over two lines (ldir,176,0 then blank,237,z80), an empty and a
    // blank-only line that make no record, and a last record with no line end and an empty prefix
    // field; three records result.
    Assembly a("\"mvi\", 6 ,0,regormemdata,NO,8080\r\nldir,176,0\nblank,237,z80\n\n  \nnop,0,-5,blank,,8080");
    ASSERT_TRUE(a.Engine.InitAssembly());
    ASSERT_EQ(a.Engine.OpCount, 3);
    EXPECT_EQ(a.Engine.OpTable[0].Mnemonic, "mvi");
    EXPECT_EQ(a.Engine.OpTable[0].Opcode, 6);
    EXPECT_EQ(a.Engine.OpTable[1].Prefix, std::optional<std::uint8_t>(237));
    EXPECT_EQ(a.Engine.OpTable[1].Cpu, "z80");
    EXPECT_EQ(a.Engine.OpTable[2].Spare, -5);
    EXPECT_FALSE(a.Engine.OpTable[2].Prefix);  // empty field: no prefix
    EXPECT_FALSE(a.Engine.OpTable[0].Prefix);  // NO: no prefix
}

TEST(OpTable, KitTableHoldsTheWholeInstructionSet) {
    Assembly a;
    ASSERT_TRUE(a.Engine.InitAssembly());
    EXPECT_EQ(a.Engine.OpCount, 158);  // the reference set and sllr
    for (const OpRecord& r : a.Engine.OpTable) {
        // None here means the record's kind word was not recognised; the CPU field is compared
        // exactly, so any other spelling of the three names fails.
        EXPECT_NE(r.Kind, OperandKind::None) << r.Mnemonic;
        EXPECT_TRUE(r.Cpu == "8080" || r.Cpu == "z80" || r.Cpu == "z180") << r.Mnemonic;
    }
}

TEST(OpTable, UsesAtMost257RecordsAndTheFirstOfTwoNames) {
    std::string table;
    for (int i = 0; i < 257; ++i)
        table += "op" + std::to_string(i) + "," + std::to_string(i % 256) + ",0,blank,NO,8080\n";
    table += "op257,1,0,blank,NO,8080\nbroken,999,x\n";  // never read: no error for it
    Assembly a("nop,1,0,blank,NO,8080\nnop,2,0,blank,NO,8080\n" + table);
    // Counting records from zero, the two nop records are 0 and 1 and opN is N+2, so with the
    // limit of 257 records the last one read is op254 at 256, and op255 would be 257; opcodes are
    // N mod 256, so op254 gives FE.
    a.Run(" nop\n op254\n op255\n");
    EXPECT_EQ(a.Result.Status, RunStatus::Assembled) << a.Result.Message;
    EXPECT_EQ(a.Engine.OpCount, 257);
    EXPECT_EQ(a.Bytes(), "01 FE");                             // the first nop; op254 is record 256
    EXPECT_EQ(a.Diagnostics(), "-Invalid Operation - op255");  // record 258: not read
}

TEST(OpTable, EmptyTableRejectsInstructionsButKeepsDirectives) {
    Assembly a("");
    // With no records every mnemonic is unknown, yet the run still ends as Assembled and db, a
    // directive, still emits its byte.
    a.Run(" mvi a,5\n db 7\n");
    EXPECT_EQ(a.Result.Status, RunStatus::Assembled);
    EXPECT_EQ(a.Diagnostics(), "-Invalid Operation - mvi");
    EXPECT_EQ(a.Bytes(), "07");
}

TEST(OpTable, UpperCaseMnemonicInTheFileIsNeverFound) {
    Assembly a("MVI,6,0,regormemdata,NO,8080\n");
    // The source mnemonic fails in either case against an upper-case record, so a record must be
    // written in lower case to be found.
    a.Run(" mvi a,5\n MVI a,5\n");
    EXPECT_EQ(a.Diagnostics(), "-Invalid Operation - mvi|-Invalid Operation - MVI");
}

TEST(OpTable, UnusableTableStopsBeforeTheFirstPass) {
    struct Case {
        const char* Table;  // nullptr: no file
        const char* Message;
    };
    const Case cases[] = {
        {nullptr, "OpTable.def: cannot read: No such file or directory"},
        {"nop,0,0,blank,NO,8080\nmvi,300,0,regormemdata,NO,8080\n",
         "OpTable.def line 2: opcode \"300\" is not a number from 0 to 255"},
        {"nop,x0,0,blank,NO,8080\n", "OpTable.def line 1: opcode \"x0\" is not a number from 0 to 255"},
        {"nop,0,zero,blank,NO,8080\n",
         "OpTable.def line 1: spare field \"zero\" is not a number from -32768 to 32767"},
        {"nop,0,0,blank,256,8080\n", "OpTable.def line 1: prefix \"256\" is not a byte from 0 to 255"},
        {"nop,0,0,blank,NO,8080\nhalt,118,0\n",
         "OpTable.def line 2: incomplete record (a record has six fields)"},
    };
    for (const Case& c : cases) {
        Assembly a;
        // The constructor has already written the kit table, so the missing-file case has to
        // remove it.
        if (c.Table)
            a.Files.Files["OpTable.def"] = c.Table;
        else
            a.Files.Files.erase("OpTable.def");
        // Each unusable table ends the run with NoOpTable and a message naming the file, the line
        // and the bad field, with no pass run and nothing listed.
        a.Run(" nop\n");
        EXPECT_EQ(a.Result.Status, RunStatus::NoOpTable) << c.Message;
        EXPECT_EQ(a.Result.Message, c.Message);
        EXPECT_EQ(a.Result.Passes, 0);
        EXPECT_EQ(a.Listing.Text(), "");
    }
}

}  // namespace anvil::test
