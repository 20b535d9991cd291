#include <gtest/gtest.h>

#include <sstream>

#include "richtext/cp1252.h"
#include "richtext/document.h"
#include "richtext/writers.h"

using richtext::Document;
using richtext::Rgb;

namespace {
constexpr Rgb kRed{160, 0, 0}, kTeal{0, 160, 160}, kGreen{0, 128, 0};

// The runs as "colour:text" pieces, for compact expectations.
std::string describe(const Document& d) {
    std::string s;
    for (std::size_t i = 0; i < d.runCount(); ++i) {
        const richtext::Run r = d.run(i);
        s += std::to_string(r.color.r) + "," + std::to_string(r.color.g) + "," + std::to_string(r.color.b) +
             ":" + d.text().substr(r.start, d.runEnd(i) - r.start) + "|";
    }
    return s;
}
}  // namespace

TEST(Document, AppendKeepsRunsPerColourAndMergesEqualNeighbours) {
    Document d;
    d.append(kGreen, "S1");
    d.append(richtext::kBlack, "0100");
    d.append(richtext::kBlack, "3E");
    d.append(kRed, "3F");
    EXPECT_EQ(d.text(), "S101003E3F");
    EXPECT_EQ(describe(d), "0,128,0:S1|0,0,0:01003E|160,0,0:3F|");
}

TEST(Document, InsertAtRememberedPositionSplitsTheRunThere) {
    // The object writers insert a record's count field behind its mark when the record closes.
    Document d;
    d.append(kGreen, "S1");
    const auto countPos = d.insertionPoint();
    d.append(richtext::kBlack, "01003E05");
    d.setInsertionPoint(countPos);
    d.setColor(kTeal);
    d.insert("06");
    EXPECT_EQ(d.insertionPoint(), countPos + 2);
    d.append(kRed, "3F");
    EXPECT_EQ(d.text(), "S10601003E053F");
    EXPECT_EQ(describe(d), "0,128,0:S1|0,160,160:06|0,0,0:01003E05|160,0,0:3F|");

    // Inside a run of another colour: the run is cut in two around the new text.
    d.setInsertionPoint(6);
    d.setColor(kRed);
    d.insert("x");
    EXPECT_EQ(describe(d), "0,128,0:S1|0,160,160:06|0,0,0:01|160,0,0:x|0,0,0:003E05|160,0,0:3F|");
    EXPECT_EQ(d.colorAt(6), kRed);
    EXPECT_EQ(d.colorAt(7), richtext::kBlack);
}

TEST(Document, InsertAtRunStartJoinsThePreviousRunOfTheSameColour) {
    Document d;
    d.append(kGreen, "ab");
    d.append(kRed, "cd");
    d.setInsertionPoint(2);
    d.setColor(kGreen);
    d.insert("X");
    EXPECT_EQ(describe(d), "0,128,0:abX|160,0,0:cd|");
    d.setInsertionPoint(0);
    d.setColor(kRed);
    d.insert("Y");
    EXPECT_EQ(describe(d), "160,0,0:Y|0,128,0:abX|160,0,0:cd|");
}

TEST(Writers, PlainTextIsTheBytesAsTheyStand) {
    Document d;
    d.append(kRed, "a\tb\r\n\xE4\x80");
    std::ostringstream out;
    richtext::writePlain(d, out);
    EXPECT_EQ(out.str(), "a\tb\r\n\xE4\x80");
}

TEST(Writers, RtfEscapesAndCarriesColoursFontAndTabs) {
    Document d;
    d.append(richtext::kBlack, "0100\t");
    d.append(kRed, "{a\\b}\r\n\xE4");
    richtext::RtfStyle style;
    style.tabStopsTwips = richtext::tabStopsInM({0, 7});
    const std::string rtf = richtext::toRtf(d, style);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}"), std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green0\\blue0;\\red160\\green0\\blue0;}"), std::string::npos);
    EXPECT_NE(rtf.find("\\pard\\tx0\\tx840\\f0\\fs20 "), std::string::npos);
    EXPECT_NE(rtf.find("\\cf1 0100\\tab \\cf2 \\{a\\\\b\\}\\par\r\n\\'e4"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.substr(0, 6), "{\\rtf1");

    style.withColors = false;
    EXPECT_EQ(richtext::toRtf(d, style).find("\\cf"), std::string::npos);
}

TEST(Writers, RtfWritesACrLfSplitBetweenColoursAsOneParagraphMark) {
    Document d;
    d.append(kRed, "a\r");
    d.append(richtext::kBlack, "\nb\r");
    d.append(kRed, "\n");
    const std::string rtf = richtext::toRtf(d, richtext::RtfStyle{});
    EXPECT_NE(rtf.find("\\cf1 a\\par\r\n\\cf2 b\\par\r\n\\cf1 \r\n}"), std::string::npos) << rtf;
}

TEST(Cp1252, HighBytesMapToTheirCodePoints) {
    EXPECT_EQ(richtext::cp1252ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(richtext::cp1252ToUnicode(0x9F), U'\u0178');
    EXPECT_EQ(richtext::cp1252ToUnicode(0xE4), U'\u00E4');
    EXPECT_EQ(richtext::cp1252ToUtf8("A\x80\xE4"), "A\xE2\x82\xAC\xC3\xA4");
}

TEST(Document, LineIndexFollowsAppendsInsertsAndClear) {
    Document d;
    EXPECT_EQ(d.lineCount(), 1u);
    d.append(kGreen, "S1", "0100\r\n");
    d.append("S9\r\nlast");
    ASSERT_EQ(d.lineCount(), 3u);
    EXPECT_EQ(d.text().substr(d.lineStart(1), d.lineEnd(1) - d.lineStart(1)), "S9");
    EXPECT_EQ(d.lineEnd(0), 6u);  // before the CR LF
    EXPECT_EQ(d.lineEnd(2), d.length());
    // An insertion in the first line with a line break of its own moves the later starts on.
    d.setInsertionPoint(2);
    d.insert("13\r\nxx");
    ASSERT_EQ(d.lineCount(), 4u);
    const char* const lines[] = {"S113", "xx0100", "S9", "last"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(d.text().substr(d.lineStart(i), d.lineEnd(i) - d.lineStart(i)), lines[i]) << i;
    EXPECT_EQ(d.lineOf(0), 0u);
    EXPECT_EQ(d.lineOf(d.lineStart(2)), 2u);
    EXPECT_EQ(d.lineOf(d.length()), 3u);
    const auto clears = d.clears();
    d.clear();
    EXPECT_EQ(d.lineCount(), 1u);
    EXPECT_EQ(d.clears(), clears + 1);
}

namespace {
// The line starts of a text as a plain scan finds them.
std::vector<std::size_t> scanLineStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    return starts;
}

void expectLinesMatchScan(const Document& d) {
    const std::vector<std::size_t> starts = scanLineStarts(d.text());
    ASSERT_EQ(d.lineCount(), starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        ASSERT_EQ(d.lineStart(line), starts[line]) << line;
        const std::size_t next = line + 1 < starts.size() ? starts[line + 1] : d.length() + 1;
        for (std::size_t p = starts[line]; p < next; ++p) ASSERT_EQ(d.lineOf(p), line) << p;
    }
}
}  // namespace

TEST(Document, LineIndexOfManyLinesFollowsInsertsBeforeTheEnd) {
    // More lines than the index marks: lines between two marks are found by scanning.
    Document d;
    for (int i = 0; i < 100; ++i) d.append(kGreen, "line " + std::to_string(i), i % 3 ? "\r\n" : "\n");
    d.append("tail");
    expectLinesMatchScan(d);
    struct Case {
        std::size_t (*at)(const Document&);
        const char* text;
    } cases[] = {
        {[](const Document& doc) { return doc.lineStart(37) + 2; }, "no break"},    // later marks move on
        {[](const Document& doc) { return doc.lineStart(37) + 2; }, "one\nbreak"},  // later lines renumbered
        {[](const Document&) { return std::size_t{0}; }, "\n\n\n"},                 // before the first mark
        {[](const Document& doc) { return doc.lineStart(48); }, "x\n"},  // at a marked line's start
        {[](const Document& doc) { return doc.length() - 2; }, "\r\n"},  // in the last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        d.setInsertionPoint(c.at(d));
        d.insert(c.text);
        expectLinesMatchScan(d);
    }
    EXPECT_EQ(d.lineEnd(d.lineCount() - 1), d.length());
}

TEST(Document, MoreThan256ColoursKeepEveryRunsOwnColour) {
    // The palette holds 256 colours; a document with more keeps each run's colour whole.
    Document d;
    auto colourOf = [](int i) { return Rgb{std::uint8_t(i), std::uint8_t(i >> 8), 7}; };
    for (int i = 0; i < 300; ++i) d.append(colourOf(i), "ab");
    d.setInsertionPoint(101);  // inside the run of colour 50
    d.setColor(kRed);
    d.insert("X");
    EXPECT_EQ(d.runCount(), 302u);
    for (int i = 0; i < 300; ++i) {
        const std::size_t at = 2 * std::size_t(i) + (i > 50 ? 1 : 0);
        EXPECT_EQ(d.colorAt(at), colourOf(i)) << i;
    }
    EXPECT_EQ(d.colorAt(101), kRed);
    EXPECT_EQ(d.colorAt(102), colourOf(50));
    // Cleared, the document starts again from a palette.
    d.clear();
    d.append(kTeal, "x");
    EXPECT_EQ(describe(d), "0,160,160:x|");
}
