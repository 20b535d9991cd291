// The message catalogue: every id in its place with its severity, every particular filled in, and
// the file fault worded as the whole kit words it.
#include "tables/messages.h"

#include <gtest/gtest.h>

#include "fileio/read.h"

using namespace chisel;

// One Message with every particular filled is reused for each id, so each expected text shows
// which particulars that id's wording draws on. For example, PageRecordShort uses File, Record,
// Line and Count and ignores Byte, Limit and Detail.
TEST(ChiselMessages, EveryTextFillsItsParticulars) {
    // Every particular has a value no other one shares (Byte 65280, Limit 4097, Count 7, Field 4,
    // and so on), so a text that draws on the wrong field fails visibly.
    const Message particulars{.File = "prog.ddump",
                              .Line = 3,
                              .Byte = 65280,
                              .Record = 12,
                              .Field = 4,
                              .Count = 7,
                              .Limit = 4097,
                              .Detail = "G1"};
    const struct {
        MessageId Id;
        Severity Level;
        const char* Text;
    } cases[] = {
        {MessageId::FileUnreadable, Severity::Error, "prog.ddump: cannot read: G1"},
        {MessageId::PageRecordShort, Severity::Error,
         "prog.ddump: record 12 (line 3) has 7 of its four fields"},
        {MessageId::PageKeyNotByte, Severity::Error,
         "prog.ddump: record 12 (line 3): key \"G1\" is not a byte value 00 to FF"},
        {MessageId::BinaryAboveFFFF, Severity::Error,
         "prog.ddump: byte 65280 of the file would lie above address FFFF; the input ends before it (7 bytes "
         "not read)"},
        {MessageId::DumpLineShort, Severity::Error,
         "prog.ddump, line 3: a data line needs an address and sixteen byte fields, this one has 7 fields; "
         "the input ends here"},
        {MessageId::DumpFieldNotByte, Severity::Error,
         "prog.ddump, line 3: byte field 4 \"G1\" is not a hexadecimal byte 00 to FF; the input ends here"},
        {MessageId::DumpFieldAboveFFFF, Severity::Error,
         "prog.ddump, line 3: byte field 4 would lie above address FFFF; the input ends here"},
        {MessageId::OperandTableFull, Severity::Warning,
         "the table of 4097 operand values is full; 7 later values got no entry, so their symbols have no "
         "EQU line and no label"},
    };
    // The row count must equal the catalogue size, so adding an id to kMessages without a row
    // fails here first; this compares counts only and does not check that each id appears once.
    ASSERT_EQ(std::size(cases), kMessages.size()) << "a message without a case here";
    for (const auto& c : cases) {
        // Each case starts from the same particulars and changes only Id, so any difference
        // between two texts comes from the wording alone.
        Message m = particulars;
        m.Id = c.Id;
        EXPECT_EQ(MessageText(m), c.Text);
        // Only OperandTableFull is expected at Warning; every other id is expected at Error.
        EXPECT_EQ(SeverityOf(c.Id), c.Level) << c.Text;
    }
}

// MessageText for FileUnreadable must produce exactly what fileio::CannotRead produces for the
// same file and detail, so a change to that wording has to be matched in both places.
TEST(ChiselMessages, AnUnreadableFileIsWordedAsTheKitWordsIt) {
    const Message m{.Id = MessageId::FileUnreadable, .File = "pages/Page0.ops", .Detail = "Is a directory"};
    EXPECT_EQ(MessageText(m), fileio::CannotRead("pages/Page0.ops", "Is a directory"));
}
