// Windows-1252, the single-byte character set of source files and saved texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace richtext {

// Unicode code point of a Windows-1252 byte; the five bytes the code page leaves unassigned
// (81, 8D, 8F, 90, 9D) map to the C1 control of the same number.
char32_t Cp1252ToUnicode(std::uint8_t byte);
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace richtext
