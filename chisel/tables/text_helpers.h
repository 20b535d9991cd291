// Text helpers of the disassembler: hexadecimal reading and writing and the character column.
//
// Byte and address texts move through Chisel as strings (a dump's bytes keep the case they were
// written in), so these conversions are used everywhere: HexValue(" 3e") == 62,
// SignedByteValue("FE") == -2, Hex4(255) == "00FF", AsciiChar("41") == 'A'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace chisel {

// Value of the hexadecimal digits (either case) from the start of the text up to the first
// character that is not one; blanks and tabs anywhere are ignored; no leading digit gives 0.
std::uint32_t HexValue(std::string_view text);

// HexValue less 256 when it is 128 or more: a two-digit text gives -128 to 127.
int SignedByteValue(std::string_view text);

// Upper-case digits padded with "0" to two or four places; a longer value keeps all its digits and
// a negative one gives the eight digits of its 32-bit two's complement.
std::string Hex2(std::int64_t value);
std::string Hex4(std::int64_t value);

// The character of a byte text for the character column: its code when that is 32 or more
// (128-255 are Windows-1252 characters, kept as that single byte), otherwise ".".
char AsciiChar(std::string_view text);

// True when the text, blanks and tabs ignored, is one or more hexadecimal digits and nothing else.
bool IsHexText(std::string_view text);

}  // namespace chisel
