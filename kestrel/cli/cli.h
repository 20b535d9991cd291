// kestrel-cli: the board without a window, deterministic: one thread steps the core, keys are held and
// released for counted instructions, and nothing depends on the wall clock.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "intelhex.h"

namespace kestrel {

class CKestrelDoc;

// The eight LED digits as text: one character per digit (segment bytes 3F "0" ... 71 "F", 76 "H",
// 38 "L", 73 "P", 3E "U", 50 "r", 5C "o", 54 "n", 40 "-", 08 "_", 00 blank, "?" for any other pattern),
// and "." after a digit whose point (bit 7) is lit.
std::string DisplayLine(CKestrelDoc& board);

// Runs the command line; returns the exit code (0, or 2 for bad usage or an unreadable or unwritable file).
int RunKestrelCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kestrel
