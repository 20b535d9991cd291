#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <vector>

#include "richtext/cp1252.h"
#include "richtext/document.h"
#include "richtext/stream_views.h"
#include "richtext/writers.h"

using richtext::Document;
using richtext::Rgb;

namespace {
constexpr Rgb kRed{160, 0, 0}, kTeal{0, 160, 160}, kGreen{0, 128, 0};

// The runs as "colour:text" pieces, for compact expectations.
std::string Describe(const Document& d) {
    std::string s;
    for (std::size_t i = 0; i < d.RunCount(); ++i) {
        const richtext::Run r = d.GetRun(i);
        s += std::to_string(r.Color.R) + "," + std::to_string(r.Color.G) + "," + std::to_string(r.Color.B) +
             ":" + d.Text().substr(r.Start, d.RunEnd(i) - r.Start) + "|";
    }
    return s;
}
}  // namespace

TEST(Document, AppendKeepsRunsPerColourAndMergesEqualNeighbours) {
    Document d;
    d.Append(kGreen, "S1");
    d.Append(richtext::kBlack, "0100");
    d.Append(richtext::kBlack, "3E");
    d.Append(kRed, "3F");
    EXPECT_EQ(d.Text(), "S101003E3F");
    EXPECT_EQ(Describe(d), "0,128,0:S1|0,0,0:01003E|160,0,0:3F|");
}

TEST(Document, InsertAtRememberedPositionSplitsTheRunThere) {
    // The object writers insert a record's count field behind its mark when the record closes.
    Document d;
    d.Append(kGreen, "S1");
    const auto countPos = d.InsertionPoint();
    d.Append(richtext::kBlack, "01003E05");
    d.SetInsertionPoint(countPos);
    d.SetColor(kTeal);
    d.Insert("06");
    EXPECT_EQ(d.InsertionPoint(), countPos + 2);
    d.Append(kRed, "3F");
    EXPECT_EQ(d.Text(), "S10601003E053F");
    EXPECT_EQ(Describe(d), "0,128,0:S1|0,160,160:06|0,0,0:01003E05|160,0,0:3F|");

    // Inside a run of another colour: the run is cut in two around the new text.
    d.SetInsertionPoint(6);
    d.SetColor(kRed);
    d.Insert("x");
    EXPECT_EQ(Describe(d), "0,128,0:S1|0,160,160:06|0,0,0:01|160,0,0:x|0,0,0:003E05|160,0,0:3F|");
    EXPECT_EQ(d.ColorAt(6), kRed);
    EXPECT_EQ(d.ColorAt(7), richtext::kBlack);
}

TEST(Document, InsertAtRunStartJoinsThePreviousRunOfTheSameColour) {
    Document d;
    d.Append(kGreen, "ab");
    d.Append(kRed, "cd");
    d.SetInsertionPoint(2);
    d.SetColor(kGreen);
    d.Insert("X");
    EXPECT_EQ(Describe(d), "0,128,0:abX|160,0,0:cd|");
    d.SetInsertionPoint(0);
    d.SetColor(kRed);
    d.Insert("Y");
    EXPECT_EQ(Describe(d), "160,0,0:Y|0,128,0:abX|160,0,0:cd|");
}

TEST(Writers, PlainTextIsTheBytesAsTheyStand) {
    Document d;
    d.Append(kRed, "a\tb\r\n\xE4\x80");
    std::ostringstream out;
    richtext::WritePlain(d, out);
    EXPECT_EQ(out.str(), "a\tb\r\n\xE4\x80");
}

TEST(Writers, RtfEscapesAndCarriesColoursFontAndTabs) {
    Document d;
    d.Append(richtext::kBlack, "0100\t");
    d.Append(kRed, "{a\\b}\r\n\xE4");
    richtext::RtfStyle style;
    style.TabStopsTwips = richtext::TabStopsInM({0, 7});
    const std::string rtf = richtext::ToRtf(d, style);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}"), std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green0\\blue0;\\red160\\green0\\blue0;}"), std::string::npos);
    EXPECT_NE(rtf.find("\\pard\\tx0\\tx840\\f0\\fs20 "), std::string::npos);
    EXPECT_NE(rtf.find("\\cf1 0100\\tab \\cf2 \\{a\\\\b\\}\\par\r\n\\'e4"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.substr(0, 6), "{\\rtf1");

    style.WithColors = false;
    EXPECT_EQ(richtext::ToRtf(d, style).find("\\cf"), std::string::npos);
}

TEST(Writers, RtfWritesACrLfSplitBetweenColoursAsOneParagraphMark) {
    Document d;
    d.Append(kRed, "a\r");
    d.Append(richtext::kBlack, "\nb\r");
    d.Append(kRed, "\n");
    const std::string rtf = richtext::ToRtf(d, richtext::RtfStyle{});
    EXPECT_NE(rtf.find("\\cf1 a\\par\r\n\\cf2 b\\par\r\n\\cf1 \r\n}"), std::string::npos) << rtf;
}

TEST(Cp1252, HighBytesMapToTheirCodePoints) {
    EXPECT_EQ(richtext::Cp1252ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(richtext::Cp1252ToUnicode(0x9F), U'\u0178');
    EXPECT_EQ(richtext::Cp1252ToUnicode(0xE4), U'\u00E4');
    EXPECT_EQ(richtext::Cp1252ToUtf8("A\x80\xE4"), "A\xE2\x82\xAC\xC3\xA4");
}

TEST(Document, LineIndexFollowsAppendsInsertsAndClear) {
    Document d;
    EXPECT_EQ(d.LineCount(), 1u);
    d.Append(kGreen, "S1", "0100\r\n");
    d.Append("S9\r\nlast");
    ASSERT_EQ(d.LineCount(), 3u);
    EXPECT_EQ(d.Text().substr(d.LineStart(1), d.LineEnd(1) - d.LineStart(1)), "S9");
    EXPECT_EQ(d.LineEnd(0), 6u);  // before the CR LF
    EXPECT_EQ(d.LineEnd(2), d.Length());
    // An insertion in the first line with a line break of its own moves the later starts on.
    d.SetInsertionPoint(2);
    d.Insert("13\r\nxx");
    ASSERT_EQ(d.LineCount(), 4u);
    const char* const lines[] = {"S113", "xx0100", "S9", "last"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(d.Text().substr(d.LineStart(i), d.LineEnd(i) - d.LineStart(i)), lines[i]) << i;
    EXPECT_EQ(d.LineOf(0), 0u);
    EXPECT_EQ(d.LineOf(d.LineStart(2)), 2u);
    EXPECT_EQ(d.LineOf(d.Length()), 3u);
    const auto clears = d.Clears();
    d.Clear();
    EXPECT_EQ(d.LineCount(), 1u);
    EXPECT_EQ(d.Clears(), clears + 1);
}

namespace {
// The line starts of a text as a plain scan finds them.
std::vector<std::size_t> ScanLineStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    return starts;
}

void ExpectLinesMatchScan(const Document& d) {
    const std::vector<std::size_t> starts = ScanLineStarts(d.Text());
    ASSERT_EQ(d.LineCount(), starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        ASSERT_EQ(d.LineStart(line), starts[line]) << line;
        const std::size_t next = line + 1 < starts.size() ? starts[line + 1] : d.Length() + 1;
        for (std::size_t p = starts[line]; p < next; ++p) ASSERT_EQ(d.LineOf(p), line) << p;
    }
}
}  // namespace

TEST(Document, LineIndexOfManyLinesFollowsInsertsBeforeTheEnd) {
    // More lines than the index marks: lines between two marks are found by scanning.
    Document d;
    for (int i = 0; i < 100; ++i) d.Append(kGreen, "line " + std::to_string(i), i % 3 ? "\r\n" : "\n");
    d.Append("tail");
    ExpectLinesMatchScan(d);
    struct Case {
        std::size_t (*At)(const Document&);
        const char* Text;
    } cases[] = {
        {[](const Document& doc) { return doc.LineStart(37) + 2; }, "no break"},    // later marks move on
        {[](const Document& doc) { return doc.LineStart(37) + 2; }, "one\nbreak"},  // later lines renumbered
        {[](const Document&) { return std::size_t{0}; }, "\n\n\n"},                 // before the first mark
        {[](const Document& doc) { return doc.LineStart(48); }, "x\n"},  // at a marked line's start
        {[](const Document& doc) { return doc.Length() - 2; }, "\r\n"},  // in the last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        d.SetInsertionPoint(c.At(d));
        d.Insert(c.Text);
        ExpectLinesMatchScan(d);
    }
    EXPECT_EQ(d.LineEnd(d.LineCount() - 1), d.Length());
}

TEST(Document, MoreThan256ColoursKeepEveryRunsOwnColour) {
    // The palette holds 256 colours; a document with more keeps each run's colour whole.
    Document d;
    auto colourOf = [](int i) { return Rgb{std::uint8_t(i), std::uint8_t(i >> 8), 7}; };
    for (int i = 0; i < 300; ++i) d.Append(colourOf(i), "ab");
    d.SetInsertionPoint(101);  // inside the run of colour 50
    d.SetColor(kRed);
    d.Insert("X");
    EXPECT_EQ(d.RunCount(), 302u);
    for (int i = 0; i < 300; ++i) {
        const std::size_t at = 2 * std::size_t(i) + (i > 50 ? 1 : 0);
        EXPECT_EQ(d.ColorAt(at), colourOf(i)) << i;
    }
    EXPECT_EQ(d.ColorAt(101), kRed);
    EXPECT_EQ(d.ColorAt(102), colourOf(50));
    // Cleared, the document starts again from a palette.
    d.Clear();
    d.Append(kTeal, "x");
    EXPECT_EQ(Describe(d), "0,160,160:x|");
}

namespace {
// Lines of several colours as the listing makes them: empty pieces, neighbours of one colour, breaks
// inside a piece and at its end.
std::vector<std::vector<richtext::Piece>> PieceLines() {
    std::vector<std::vector<richtext::Piece>> lines = {
        {{richtext::kBlack, "0100"},
         {kGreen, "\t"},
         {kGreen, "3E05"},
         {richtext::kBlack, "\t"},
         {richtext::kBlack, ""},
         {kRed, "\t"},
         {kRed, "; c"},
         {kRed, "\r\n"}},
        {{kRed, "\r\n"}},                                      // the colour of the last line goes on
        {{kTeal, ""}, {kGreen, ""}},                           // nothing but colours
        {{kGreen, "a\nb"}, {kGreen, "\r\n\n"}, {kTeal, "c"}},  // breaks inside a piece
        {},
    };
    for (int i = 0; i < 40; ++i)  // past several marks of the line index
        lines.push_back({{i % 2 ? kRed : kTeal, "line"}, {kGreen, "\t"}, {kGreen, "\r\n"}});
    return lines;
}
}  // namespace

TEST(Document, AppendOfPiecesIsTheAppendOfEachPiece) {
    Document whole, each;
    whole.Append(kTeal, "start ");
    each.Append(kTeal, "start ");
    for (const auto& line : PieceLines()) {
        whole.Append(std::span<const richtext::Piece>(line));
        for (const richtext::Piece& p : line) each.Append(p.Color, p.Text);
        ASSERT_EQ(Describe(whole), Describe(each));
        ASSERT_EQ(whole.InsertionPoint(), whole.Length());
        ASSERT_EQ(whole.Color(), each.Color());
    }
    ExpectLinesMatchScan(whole);
    EXPECT_EQ(whole.LineCount(), each.LineCount());
}

TEST(FileView, AppendOfPiecesWritesTheBytesAcrossBlocks) {
    // Lines that cross the view's blocks, one of them longer than a block.
    const std::string dir = ::testing::TempDir();
    const std::string big(70000, 'x');
    richtext::FileView whole(dir + "richtext_pieces_whole.txt"), each(dir + "richtext_pieces_each.txt");
    for (int i = 0; i < 3000; ++i) {
        const std::vector<richtext::Piece> line = {
            {kGreen, "0100\t"},
            {kRed, i == 1500 ? std::string_view(big) : std::string_view("ld a,5")},
            {kTeal, "\r\n"}};
        whole.Append(std::span<const richtext::Piece>(line));
        for (const richtext::Piece& p : line) each.Append(p.Color, p.Text);
    }
    EXPECT_EQ(whole.Length(), each.Length());
    EXPECT_EQ(whole.Color(), kTeal);
    ASSERT_EQ(whole.File().Commit(), "");
    ASSERT_EQ(each.File().Commit(), "");
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(whole.Path()), read(each.Path()));
    EXPECT_EQ(read(whole.Path()).size(), whole.Length());
}
