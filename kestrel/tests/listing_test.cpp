// Tests of the listing reader: listings made by anvil-cli during the test (plain text and RTF, with and
// without all passes) read into the same statements, checked against the bytes anvil-cli assembled;
// listings that do not match memory; files that are no listing.
#include "listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "intelhex.h"
#include "tree_dirs.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode so CRLF line ends reach the parsers unchanged; the whole stream
// buffer is copied into one string.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What anvil-cli made of a source: the listing as text and as RTF, and the 64 KB image of its Intel HEX.
struct Assembled {
    std::string Text, Rtf, AllPasses;
    // Zeroed at construction, so addresses the HEX file never names read as 00; the array spans
    // every 16-bit address.
    std::array<uint8_t, 0x10000> Memory{};
    ReadByte Reader() const {
        // The lambda captures this, not a copy of Memory, so a reader must not outlive its
        // Assembled; a copied Assembled (as in the mismatch test) hands out a reader over its own
        // changed Memory.
        return [this](uint16_t a) { return Memory[a]; };
    }
};

Assembled Assemble(const std::string& name, const std::string& source, const std::string& flags = "") {
    // The process id keeps concurrently running test binaries out of each other's files; the
    // directory is removed again before returning.
    const fs::path dir = fs::temp_directory_path() / ("kestrel-listing-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path src = dir / (name + ".asm");
    std::ofstream(src, std::ios::binary) << source;
    // Extra flags such as --z80 go in front of every run's own options, so all three listings come
    // from the same assembler mode.
    const std::string cli = (BinDir() / "anvil-cli").string() + " " + flags + " ";
    // The assembler's console output goes to a file in the temporary directory, not into the
    // test's output.
    const std::string quiet = " >'" + (dir / "out.txt").string() + "' 2>&1";
    Assembled a;
    // Three runs over the same source all write p.ls; each listing is read right after its run,
    // before the next run overwrites it. Only the first run also writes p.hex.
    for (auto [options, text] :
         {std::pair{"-x '" + (dir / "p.hex").string() + "' -l '" + (dir / "p.ls").string() + "'", &a.Text},
          std::pair{"--rtf -l '" + (dir / "p.ls").string() + "'", &a.Rtf},
          std::pair{"--all-passes -l '" + (dir / "p.ls").string() + "'", &a.AllPasses}}) {
        const std::string command = cli + options + " '" + src.string() + "'" + quiet;
        const int status = std::system(command.c_str());
        // Exit code 1 is accepted as well as 0, so a source with a reported error, like the
        // undefined operand in the second test, still yields listings to compare.
        EXPECT_TRUE(status == 0 || WEXITSTATUS(status) == 1) << command;
        *text = ReadText(dir / "p.ls");
    }
    std::ifstream hex(dir / "p.hex");
    // The uint16_t cast wraps a record running past FFFF back to 0000 instead of indexing outside
    // the array.
    for (const HexRecord& r : ParseIntelHex(hex))
        for (std::size_t i = 0; i < r.Data.size(); ++i) a.Memory[uint16_t(r.Address + i)] = r.Data[i];
    fs::remove_all(dir);
    return a;
}

// The fields of every statement, for comparing two readings.
std::string Fields(const Listing& l) {
    // Each statement becomes one '|'-separated line, with '-' where there is no address and only
    // the count of reports, so two readings are equal exactly when these strings are.
    std::string s;
    for (const ListingLine& line : l.Lines) {
        s += std::to_string(line.SourceLine) + "|" + (line.HasAddress ? std::to_string(line.Address) : "-") +
             "|" + std::to_string(line.Size) + "|" + line.Label + "|" + line.Instruction() + "|" +
             line.Comment + "|" + (line.Skipped ? "skipped" : "") + "|" +
             std::to_string(line.Reports.size()) + "\n";
    }
    for (const ListingSymbol& sym : l.Symbols) s += sym.Name + "=" + std::to_string(sym.Value) + "\n";
    return s;
}

TEST(ListingReader, CounterExampleInTextAndRtf) {
    const Assembled a = Assemble("counter", ReadText(SourceDir() / "examples/counter.asm"));
    const ListingResult text = ParseListing(a.Text);
    const ListingResult rtf = ParseListing(a.Rtf);
    const ListingResult all = ParseListing(a.AllPasses);
    ASSERT_TRUE(text) << a.Text;
    ASSERT_TRUE(rtf) << a.Rtf;
    ASSERT_TRUE(all);
    EXPECT_EQ(Fields(text.Listing), Fields(rtf.Listing));
    EXPECT_EQ(Fields(text.Listing), Fields(all.Listing));  // the final pass only

    const Listing& l = text.Listing;
    // LineAt finds the statement whose bytes cover the address, here the first one at the ORG.
    const ListingLine* start = l.LineAt(0x8000);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->Label, "start");
    EXPECT_EQ(start->Instruction(), "lxi h,DISP");
    EXPECT_EQ(start->Comment, "; dark digits 1-4");
    EXPECT_EQ(start->SourceLine, 16);
    EXPECT_EQ(start->Size, 3);
    const ListingLine* jnz = l.LineAt(0x800B);  // inside "jnz clear" (8009-800B)
    ASSERT_NE(jnz, nullptr);
    EXPECT_EQ(jnz->Instruction(), "jnz clear");
    // Address is the statement's first byte, 8009, not the 800B that was looked up.
    EXPECT_EQ(jnz->Address, 0x8009);
    EXPECT_EQ(l.LineAt(0x8024), nullptr);
    // IndexStartingAt matches only a statement's first byte; 800A lies inside jnz (8009-800B), so
    // no index is found.
    EXPECT_EQ(l.IndexStartingAt(0x800A), -1);
    EXPECT_EQ(l.Lines[static_cast<std::size_t>(l.IndexStartingAt(0x800F))].Label, "count");

    const ListingLine* equ = &l.Lines[9];  // HEX2 equ 001Ch: a value, no bytes
    EXPECT_EQ(equ->Label, "HEX2");
    EXPECT_FALSE(equ->HasAddress);
    EXPECT_EQ(equ->Size, 0);
    EXPECT_EQ(l.Lines[0].Comment, "; counter.asm - a hex counter on the Kestrel board's display.");
    EXPECT_EQ(l.Symbols.size(), 7u);

    // An address without its own label is named from the nearest label below plus the distance:
    // 8016 = 800F (count) + 7.
    EXPECT_EQ(l.LabelFor(0x8016), "count+7");  // the return address of the first "call HEX2"
    EXPECT_EQ(l.LabelFor(0x001C), "HEX2");
    EXPECT_EQ(l.LabelFor(0x800F), "count");
    EXPECT_EQ(l.LabelFor(0x9000), "");

    const ListingCheck check = CheckListing(l, a.Reader());
    // Only statements that have bytes are compared with memory; the counter example has 16 of
    // them.
    EXPECT_EQ(check.Checked, 16u);
    EXPECT_TRUE(check.Matches());
}

// Every form of the hex field: words high byte first, index instructions with displacement and data,
// long db/dw/text fields over several lines, ds, skipped conditionals, a tab in a comment, a report
// before its statement, several passes.
TEST(ListingReader, EveryKindOfStatementMatchesTheAssembledBytes) {
    const std::string source =
        "; fixture\r\n"
        "        org 9000h\r\n"
        "first:  lxi sp,0A000h\t; stack\twith a tab\r\n"
        "        jmp later\r\n"
        "        mvi 5(ix),7Fh\r\n"
        "        mov a,-2(iy)\r\n"
        "        jr first\r\n"
        "        bit 3,1(ix)\r\n"
        "        lxi ix,1234h\r\n"
        "        db 1,2,3,4,5,6,7,8,9,10\r\n"
        "        dw 1234h,5678h,9ABCh\r\n"
        "        text 'Hello, Kestrel!'\r\n"
        "buf:    ds 4\r\n"
        "        if 0\r\n"
        "        db 99\r\n"
        "        endif\r\n"
        "later:  out 0F8h\r\n"
        "        rst 7\r\n"
        "        mvi a,undefined\r\n"
        "        end first\r\n";
    const Assembled a = Assemble("every", source, "--z80");
    const ListingResult text = ParseListing(a.Text);
    const ListingResult rtf = ParseListing(a.Rtf);
    ASSERT_TRUE(text) << a.Text;
    ASSERT_TRUE(rtf);
    EXPECT_EQ(Fields(text.Listing), Fields(rtf.Listing));
    EXPECT_EQ(Fields(text.Listing), Fields(ParseListing(a.AllPasses).Listing));
    const Listing& l = text.Listing;

    const ListingCheck check = CheckListing(l, a.Reader());
    EXPECT_TRUE(check.Matches()) << a.Text;
    // The statements' sizes add up to the bytes between them.
    for (std::size_t i = 0; i + 1 < l.Lines.size(); ++i) {
        const ListingLine& line = l.Lines[i];
        if (!line.HasAddress) continue;
        // Searches forward for the next statement that has an address, passing over equ lines and
        // skipped ones, and stops at the first.
        for (std::size_t j = i + 1; j < l.Lines.size(); ++j) {
            if (!l.Lines[j].HasAddress) continue;
            if (line.Instruction() != "ds 4") {
                EXPECT_EQ(line.Address + line.Size, l.Lines[j].Address) << line.Instruction();
            }
            break;
        }
    }
    const ListingLine* lxi = l.LineAt(0x9000);
    ASSERT_NE(lxi, nullptr);
    EXPECT_EQ(lxi->Comment, "; stack\twith a tab");
    // The seven statements before the db take 3+3+4+3+2+4+4 = 23 bytes, so the db begins at 9017h.
    const ListingLine* db = l.LineAt(0x9000 + 3 + 3 + 4 + 3 + 2 + 4 + 4);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->Size, 10);
    EXPECT_EQ(db->Operands, "1,2,3,4,5,6,7,8,9,10");
    const ListingLine* dw = l.LineAt(uint16_t(db->Address + 10));
    ASSERT_NE(dw, nullptr);
    EXPECT_EQ(dw->Size, 6);
    const ListingLine* message = l.LineAt(uint16_t(dw->Address + 6));
    ASSERT_NE(message, nullptr);
    // 'Hello, Kestrel!' is 15 characters, one byte each.
    EXPECT_EQ(message->Size, 15);
    int skipped = 0;
    for (const ListingLine& line : l.Lines) skipped += line.Skipped;
    EXPECT_EQ(skipped, 2);  // "if 0" itself and "db 99"
    EXPECT_EQ(l.Lines.back().Instruction(), "end first");
    EXPECT_EQ(l.Lines.back().SourceLine, 20);
    const ListingLine& mvi = l.Lines[l.Lines.size() - 2];
    EXPECT_EQ(mvi.Instruction(), "mvi a,undefined");
    ASSERT_EQ(mvi.Reports.size(), 1u);
    EXPECT_EQ(mvi.Reports[0].front(), '-');
}

TEST(ListingReader, ListingThatDoesNotMatchMemoryIsFlaggedByLine) {
    Assembled a = Assemble("counter", ReadText(SourceDir() / "examples/counter.asm"));
    const Listing l = ParseListing(a.Text).Listing;
    struct Case {
        uint16_t Address;
        uint8_t Byte;
        const char* Instruction;
    } cases[] = {
        {0x8001, 0xF9, "lxi h,DISP"},  // the low byte of the word
        {0x8002, 0x84, "lxi h,DISP"},  // the high byte of the word
        {0x8013, 0xC4, "call HEX2"},   // the opcode
        {0x8023, 0x81, "jmp count"},   // the last byte listed
    };
    for (const Case& c : cases) {
        // Each case starts from an unchanged copy, so exactly one byte differs per check.
        Assembled changed = a;
        changed.Memory[c.Address] = c.Byte;
        const ListingCheck check = CheckListing(l, changed.Reader());
        // Bytes 8001 and 8002 both land on the lxi: the word's low byte comes first in memory,
        // while the listing shows it high byte first.
        ASSERT_EQ(check.Differ.size(), 1u) << c.Instruction;
        EXPECT_EQ(l.Lines[check.Differ[0]].Instruction(), c.Instruction);
        EXPECT_FALSE(check.Matches());
    }
    // Bytes outside the statements do not count; an empty memory matches nothing.
    a.Memory[0x8024] = 0x55;
    EXPECT_TRUE(CheckListing(l, a.Reader()).Matches());
    // Memory filled with FF differs from every one of the 16 checked statements.
    EXPECT_EQ(CheckListing(l, [](uint16_t) { return uint8_t(0xFF); }).Differ.size(), 16u);
}

TEST(ListingReader, FilesThatAreNoListing) {
    struct Case {
        const char* Text;
        ListingProblem Problem;
        int Line;
    } cases[] = {
        {"", ListingProblem::NoStatements, 0},
        {"\r\n\r\n", ListingProblem::NoStatements, 0},
        {"        org 8000h\r\n        mvi a,5\r\n", ListingProblem::NotAListing, 1},  // a source
        {"    \t\t; comment\r\n:10800000AB\r\n", ListingProblem::NotAListing, 2},      // then Intel HEX
        {"8000\t3G\t\tmvi\ta,5\t\r\n", ListingProblem::NotAListing, 1},                // no hex digits
        {"8000\t3E0\t\tmvi\ta,5\t\r\n", ListingProblem::NotAListing, 1},               // half a byte
        {"8000\t01 02 03 04 \r\n", ListingProblem::NotAListing, 1},                    // field cut short
        {"----Statistics -----\r\n\tNumber of Errors   \t0\r\n", ListingProblem::NoStatements, 0},
        {"---- something else\r\n", ListingProblem::NotAListing, 1},
        {"{\\rtf1\\ansi hello\\par}", ListingProblem::NotAListing, 1},
    };
    for (const Case& c : cases) {
        const ListingResult r = ParseListing(c.Text);
        EXPECT_EQ(r.Problem, c.Problem) << c.Text;
        EXPECT_EQ(r.Line, c.Line) << c.Text;
        EXPECT_TRUE(r.Listing.Lines.empty());
    }
    // The in-memory file reader reports a missing file as Unreadable, with the system's error text
    // as the reason.
    fileio::MemoryReader files;
    const ListingResult missing = ReadListing(files, "nothing.ls");
    EXPECT_EQ(missing.Problem, ListingProblem::Unreadable);
    EXPECT_EQ(missing.Reason, "No such file or directory");
    files.Files["one.ls"] = "8000\t3E05\t\tmvi\ta,5\t\r\n";
    EXPECT_TRUE(ReadListing(files, "one.ls"));
}

// \tab becomes a tab, \par and \line become CRLF, \'xx becomes that byte, and escaped backslash
// and braces stay as characters. Font tables, colour tables and \* groups are dropped, as are raw
// line breaks in the RTF. A control word loses only the one space that ends it, so "\b0  x" leaves
// " x".
TEST(ListingReader, RtfSubset) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\\rtf1{\\fonttbl{\\f0 Courier New;}}{\\colortbl ;\\red0\\green0\\blue0;}\\pard\\tx840\\f0\\fs20 "
         "\\cf1 a\\tab "
         "b\\par\r\nc}",
         "a\tb\r\nc"},
        {"{\\rtf1 \\\\\\{\\}\\'e4\\'FC}", "\\{}\xe4\xfc"},
        {"{\\rtf1 {\\*\\generator x;}one\\line two}", "one\r\ntwo"},
        {"{\\rtf1 \\b bold\\b0  x}", "bold x"},
    };
    for (auto [rtf, text] : cases) EXPECT_EQ(RtfToText(rtf), text) << rtf;
}

}  // namespace
}  // namespace kestrel
