// Page tables: defaults, the four-field record reader, the faults that stop a run, and the shipped
// page files against the assembler's opcode table.
#include "tables/opcode_pages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "test_support.h"

using namespace chisel;
using chisel::testing::Bench;
using chisel::testing::Bytes;

namespace {
// Each call builds a fresh OpcodePages and returns a copy of its defaulted Page0, so every case
// starts from an untouched page and one case's records never carry into the next.
OpcodePage DefaultPage() {
    OpcodePages pages;
    pages.SetDefaults();
    return pages.Page0;
}
}  // namespace

TEST(ChiselOpcodePages, DefaultsArePlaceholdersWithoutOperands) {
    OpcodePages pages;
    pages.SetDefaults();
    // An undefined byte on page 0 gets "UI" plus its two-digit hex key, with both operands "NULL";
    // the other pages use their prefix name instead, as in CB30 and FD7F.
    EXPECT_EQ(pages.Page0[0x08], (PageEntry{"UI08", "NULL", "NULL"}));
    EXPECT_EQ(pages.PageCB[0x30].Mnemonic, "CB30");
    EXPECT_EQ(pages.PageDD[0x00].Mnemonic, "DD00");
    EXPECT_EQ(pages.PageED[0x00].Mnemonic, "ED00");
    EXPECT_EQ(pages.PageFD[0x7F].Mnemonic, "FD7F");
}

// Commas and line ends both separate fields, and every four fields make one record. Keys are hex
// in either case with blanks trimmed. Double quotes are stripped and keep a comma inside a field.
// A later record for the same key overwrites the earlier one.
TEST(ChiselOpcodePages, RecordReaderTakesFourFieldsAtATime) {
    const struct {
        const char* Name;
        const char* Text;
        int Key;
        PageEntry Entry;
    } cases[] = {
        {"one record a line", "3E,mvi,a,YY\r\n", 0x3E, {"mvi", "a", "YY"}},
        {"lower-case key", "3e,mvi,a,YY\n", 0x3E, {"mvi", "a", "YY"}},
        {"key with blanks", " 3E ,mvi,a,YY", 0x3E, {"mvi", "a", "YY"}},
        {"quoted fields", "\"C3\",\"jmp\",\"AAAA\",\"NULL\"\n", 0xC3, {"jmp", "AAAA", "NULL"}},
        {"quotes keep a comma", "01,db,\"1,2\",NULL\n", 0x01, {"db", "1,2", "NULL"}},
        {"line ends separate fields", "3E\nmvi\na\nYY\n", 0x3E, {"mvi", "a", "YY"}},
        {"later record wins", "3E,mvi,a,YY\n3E,mvi,b,YY\n", 0x3E, {"mvi", "b", "YY"}},
        {"empty lines group records", "\n3E,mvi,a,YY\n\n\nC3,jmp,AAAA,NULL\n", 0xC3, {"jmp", "AAAA", "NULL"}},
        {"empty last field", "00,nop,NULL,\n", 0x00, {"nop", "NULL", ""}},
    };
    for (const auto& c : cases) {
        OpcodePage page = DefaultPage();
        // std::nullopt means the text was read without a fault; the entry is then checked under
        // the same case name.
        EXPECT_EQ(ReadPageRecords(c.Text, "Page0.ops", page), std::nullopt) << c.Name;
        EXPECT_EQ(page[c.Key], c.Entry) << c.Name;
    }
}

// An empty text is not a fault: nothing is read, and the page compares equal to a freshly
// defaulted one.
TEST(ChiselOpcodePages, EmptyFileKeepsTheDefaults) {
    OpcodePage page = DefaultPage();
    EXPECT_EQ(ReadPageRecords("", "PageCB.ops", page), std::nullopt);
    EXPECT_EQ(page, DefaultPage());
}

// Records and lines are counted from 1. A key fails if it is longer than a byte ("100"), not hex
// ("zz") or empty; a record fails if it has fewer than four fields before the text ends.
TEST(ChiselOpcodePages, FaultsNameTheFileAndTheRecord) {
    const struct {
        const char* Text;
        MessageId Id;
        const char* Message;
    } cases[] = {
        {"00,nop,NULL,NULL\n3E,mvi,a\n", MessageId::PageRecordShort,
         "Page0.ops: record 2 (line 2) has 3 of its four fields"},
        {"00,nop,NULL,NULL\n100,mvi,a,YY\n", MessageId::PageKeyNotByte,
         "Page0.ops: record 2 (line 2): key \"100\" is not a byte value 00 to FF"},
        {"zz,nop,NULL,NULL\n", MessageId::PageKeyNotByte,
         "Page0.ops: record 1 (line 1): key \"zz\" is not a byte value 00 to FF"},
        {",nop,NULL,NULL\n", MessageId::PageKeyNotByte,
         "Page0.ops: record 1 (line 1): key \"\" is not a byte value 00 to FF"},
    };
    for (const auto& c : cases) {
        OpcodePage page = DefaultPage();
        // The reader reports its fault as a returned Message rather than throwing, and the message
        // carries the file name it was given.
        const std::optional<Message> problem = ReadPageRecords(c.Text, "Page0.ops", page);
        ASSERT_TRUE(problem.has_value()) << c.Message;
        EXPECT_EQ(problem->Id, c.Id) << c.Message;
        EXPECT_EQ(problem->File, "Page0.ops");
        EXPECT_EQ(MessageText(*problem), c.Message);
    }
}

// Bench keeps its page files in memory, so erasing one simulates a missing file. The run returns
// PagesFailed with only the cannot-read line written, and LowAddress is still 0xFFFF.
TEST(ChiselOpcodePages, MissingPageFileStopsTheRunBeforeAnyPass) {
    Bench b;
    b.Files.Files.erase("pages/PageFD.ops");
    EXPECT_EQ(b.RunBinary(Bytes({0x00})), RunResult::PagesFailed);
    EXPECT_EQ(b.Errors, "pages/PageFD.ops: cannot read: No such file or directory\n");
    EXPECT_EQ(b.Listing.Text(), "");
    EXPECT_EQ(b.Engine.LowAddress, 0xFFFF);  // the image was never touched
}

// A short record in any page file stops the run in the same way as a missing file: the fault text
// names the page file, and no source is written.
TEST(ChiselOpcodePages, MalformedPageFileStopsTheRun) {
    Bench b;
    b.Files.Files["pages/PageCB.ops"] = "00,rlcr,b,NULL\n01,rlcr,c\n";
    EXPECT_EQ(b.RunBinary(Bytes({0xCB, 0x00})), RunResult::PagesFailed);
    EXPECT_EQ(b.Errors, "pages/PageCB.ops: record 2 (line 2) has 3 of its four fields\n");
    EXPECT_EQ(b.Source.Text(), "");
}

// The shipped files define every byte of every page and use only the assembler's mnemonics and
// register words, and the markers where the decoder gives them meaning.
TEST(ChiselShippedPages, CoverEveryByteWithTheAssemblersMnemonics) {
    // The set starts with "db", so page entries that print db pass alongside the mnemonics the
    // assembler's table lists.
    std::set<std::string> mnemonics{"db"};
    std::istringstream table(
        chisel::testing::ReadDiskFile(chisel::testing::SourceDir() + "/anvil/OpTable.def"));
    // Each non-empty line contributes the text before its first comma; a line with no comma
    // contributes the whole line, because find returns npos and substr then runs to the end.
    for (std::string line; std::getline(table, line);)
        if (!line.empty()) mnemonics.insert(line.substr(0, line.find(',')));
    // If the table file were empty or wrong, the set would hold almost nothing and the membership
    // check below would mean little; more than 150 names shows the real table was read.
    ASSERT_GT(mnemonics.size(), 150u);

    Bench b;
    ASSERT_TRUE(b.Engine.LoadPages()) << b.Errors;
    OpcodePages defaults;
    defaults.SetDefaults();
    for (const PageFile& pf : kPageFiles) {
        // kPageFiles pairs each file name with a pointer to an OpcodePages member, so .* selects
        // the same page in both the loaded tables and the defaults.
        const OpcodePage& page = b.Engine.Pages.*(pf.Page);
        for (int k = 0; k < 256; ++k) {
            const PageEntry& e = page[k];
            // A mnemonic still equal to its default placeholder means the shipped file left that
            // byte undefined.
            EXPECT_NE(e.Mnemonic, (defaults.*(pf.Page))[k].Mnemonic)
                << pf.FileName << " " << k << " undefined";
            // Mnemonics beginning with "PB" are the prefix markers the decoder interprets, not
            // assembler words, so they skip the table check.
            if (e.Mnemonic.rfind("PB", 0) == 0) continue;
            EXPECT_TRUE(mnemonics.count(e.Mnemonic)) << pf.FileName << " " << k << ": " << e.Mnemonic;
        }
    }
}
