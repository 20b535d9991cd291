// Key text of kestrel-cli --keys, through the command line's own entry point: a text of keys runs the board
// to the end and shows eight digits; blanks are ignored and letters count in either case, so the text
// without blanks and in capitals gives the very same display and memory. A text with any other character
// is refused with exit 2 and a message naming the first such character, before the board runs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>

#include "cli.h"
#include "fuzz_support.h"

using kestrel::RunKestrelCli;

namespace {

// The position (from 1) of the first character that is no key, or 0.
std::size_t FirstNonKey(const std::string& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        char c = keys[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != ' ' && c != '\t' &&
            std::string_view("0123456789ABCDEFRX@-+WSLQ").find(c) == std::string_view::npos)
            return i + 1;
    }
    return 0;
}

std::optional<std::string> Run(const std::string& keys) {
    std::ostringstream out, err;
    const int rc = RunKestrelCli({"--keys", keys, "--key-steps", "5000", "--steps", "20000", "--display",
                                  "--dump", "8000:32", "--dump", "0300:16"},
                                 out, err);
    if (const std::size_t bad = FirstNonKey(keys)) {
        FUZZ_CHECK(
            rc == 2 && out.str().empty() &&
                err.str().find(" at position " + std::to_string(bad) + " is no key") != std::string::npos,
            "exit " + std::to_string(rc) + ": " + err.str());
        return std::nullopt;
    }
    FUZZ_CHECK(rc == 0 && err.str().empty(), "exit " + std::to_string(rc) + ": " + err.str());
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16) return -1;  // each key costs ten thousand instructions
    const std::string keys(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> result = Run(keys);
    if (!result) return 0;
    const std::string& out = *result;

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
