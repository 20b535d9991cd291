// Key text of kestrel-cli --keys, through the command line's own entry point: any text runs the board
// to the end and shows eight digits; blanks are ignored and letters count in either case, so the text
// without blanks and in capitals gives the very same display and memory.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "cli.h"
#include "fuzz_support.h"

namespace {

std::string Run(const std::string& keys) {
    std::ostringstream out, err;
    const int rc = RunKestrelCli({"--keys", keys, "--key-steps", "5000", "--steps", "20000", "--display",
                                  "--dump", "8000:32", "--dump", "0300:16"},
                                 out, err);
    FUZZ_CHECK(rc == 0 && err.str().empty(), "exit " + std::to_string(rc) + ": " + err.str());
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16) return -1;  // each key costs ten thousand instructions
    const std::string keys(reinterpret_cast<const char*>(data), size);
    const std::string out = Run(keys);

    std::istringstream lines(out);
    std::string display;
    std::getline(lines, display);
    int digits = 0;
    for (std::size_t i = 0; i < display.size(); ++i) {
        if (display[i] == '.') {
            FUZZ_CHECK(i > 0 && display[i - 1] != '.', display);
            continue;
        }
        FUZZ_CHECK(std::string_view("0123456789AbCdEFHLPUron-_ ?").find(display[i]) != std::string_view::npos,
                   display);
        ++digits;
    }
    FUZZ_CHECK(digits == 8, "display line \"" + display + "\"");

    std::string plain;
    for (char c : keys) {
        if (c == ' ' || c == '\t') continue;
        plain += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    if (plain != keys)
        FUZZ_CHECK(Run(plain) == out, "\"" + keys + "\" and \"" + plain + "\" differ:\n" + out);
    return 0;
}
