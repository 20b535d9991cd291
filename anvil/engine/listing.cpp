// The listing: one coloured, tab-separated line per statement, and at the end of a listed pass the
// statistics and the two symbol tables.
#include <array>
#include <span>

#include "engine/hex_text.h"
#include "engine/mod_anvil.h"

namespace anvil {

using namespace listing_colors;

// Builds one line from at most 12 pieces: the address, four tab-led columns of two pieces each,
// the tab-led comment and CRLF, so 1 + 8 + 2 + 1 = 12. A skipped line has no address and uses the
// skipped colour throughout. A comment-only line has no label, mnemonic or operand columns.
void ModAnvil::ListLine(std::string_view address, std::string_view hex, std::string_view label,
                        std::string_view mnemonic, std::string_view operands, std::string_view comment) {
    if (!ListingMade()) return;
    // The line's pieces go to the view in one call.
    std::array<richtext::Piece, 12> pieces;
    std::size_t n = 0;
    auto put = [&](richtext::Rgb color, std::string_view text) {
        pieces[n++] = {color, "\t"};
        pieces[n++] = {color, text};
    };
    const bool onlyComment = label.empty() && mnemonic.empty() && operands.empty();
    if (!SkipFlag) {
        pieces[n++] = {kPlain, address};
        // Colour precedence is Z180 use, then Z80, then directive, else plain; in the hex column
        // an index register counts as Z80 too, and InstructionPath clears DirectiveLine.
        put(UsedZ180 ? kZ180 : (UsedIndexReg || UsedZ80) ? kZ80 : DirectiveLine ? kDirective : kPlain, hex);
        if (!onlyComment) {
            put(kPlain, label);
            put(UsedZ180 ? kZ180 : UsedZ80 ? kZ80 : DirectiveLine ? kDirective : kPlain, mnemonic);
            put(UsedIndexReg ? kZ80 : kPlain, operands);
        }
    } else {
        put(kSkipped, hex);
        if (!onlyComment) {
            put(kSkipped, label);
            put(kSkipped, mnemonic);
            put(kSkipped, operands);
        }
    }
    put(kComment, comment);
    pieces[n++] = {kComment, "\r\n"};
    views_.rtbListing.Append(std::span<const richtext::Piece>(pieces.data(), n));
}

void ModAnvil::ListStatistics() {
    // The counter labels are updated in every listed pass, but the statistics text goes in only
    // when the listing view keeps its text.
    if (!PassListed()) return;
    // The labels keep their colours: black from the start of the pass, or the colour of the last report.
    if (hooks_.ErrorsLabel) hooks_.ErrorsLabel(std::to_string(ErrorCount), ErrorCount ? kError : kPlain);
    if (hooks_.WarningsLabel)
        hooks_.WarningsLabel(std::to_string(WarningCount), WarningCount ? kWarningLabel : kPlain);
    // The bounds are inclusive: lowest 0x0100 and highest 0x01FF give 256, listed as "256" and
    // "0100".
    const std::int64_t size = std::int64_t(HighestAddress) - LowestAddress + 1;
    auto both = [](std::int64_t value) { return std::to_string(value) + "\t" + Hex4Full(value); };
    std::string text = "\r\n----Statistics -----\r\n";
    text += "\tNumber of Errors   \t" + std::to_string(ErrorCount) + "\r\n";
    text += "\tNumber of Warnings \t" + std::to_string(WarningCount) + "\r\n\r\n";
    text += "\tLowest Address  \t" + both(LowestAddress) + "\r\n";
    text += "\tHighest Address \t" + both(HighestAddress) + "\r\n";
    text += "\tSize in Bytes   \t" + both(size) + "\r\n";
    if (listingKept_) views_.rtbListing.Append(text);
}

// Walks the first symbolsUsed_ entries twice, in table order: referenced entries under the first
// heading, the others under the second, each as name, decimal value and four hex digits.
void ModAnvil::ListSymbols() {
    if (!ListingMade()) return;
    std::string text;
    auto table = [&](bool referenced) {
        for (int i = 0; i < symbolsUsed_; ++i) {
            const SymbolRecord& s = SymbolTable[static_cast<std::size_t>(i)];
            if (s.Referenced != referenced) continue;
            text += '\t';
            text += s.Name;
            text += '\t';
            text += std::to_string(s.Value);
            text += '\t';
            text += HexText(s.Value, 16);
            text += "\r\n";
        }
    };
    text += "\r\n----Symbol Table-----\r\n";
    table(true);
    text += "\r\n----Unreferenced Symbol Table-----\r\n";
    table(false);
    views_.rtbListing.Append(text);
}

}  // namespace anvil
