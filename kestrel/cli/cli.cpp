// kestrel-cli: option parsing, keying, and the display, memory and tape outputs.
#include "cli.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "kestreldoc.h"
#include "memlines.h"
#include "monitor_rom.h"

namespace {

const char kUsage[] =
    "usage: kestrel-cli [options]\n"
    "  --keys TEXT        press each key in TEXT (0-9 A-F R X @ - + W S L, Q = RESET; blanks ignored),\n"
    "                     each held and then released for --key-steps instructions\n"
    "  --type-hex FILE    key the data records of an Intel HEX file into memory through the monitor\n"
    "  --key-steps N      instructions a key is held and then released (default 20000)\n"
    "  --steps N          run N instructions after the keys (default 1000000)\n"
    "  --display          print the eight digits as one line of text at the end\n"
    "  --tape FILE        save the recorder's lines as \"OK Save\" writes them\n"
    "  --dump ADDR[:LEN]  print LEN bytes (default 16) from hex address ADDR, 16 to a line\n"
    "--keys and --type-hex may be given several times and act in command-line order.\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

char SegmentChar(uint8_t segments) {
    static const std::map<uint8_t, char> kDigits = {
        {0x3F, '0'}, {0x06, '1'}, {0x5B, '2'}, {0x4F, '3'}, {0x66, '4'}, {0x6D, '5'}, {0x7D, '6'},
        {0x07, '7'}, {0x7F, '8'}, {0x6F, '9'}, {0x77, 'A'}, {0x7C, 'b'}, {0x39, 'C'}, {0x5E, 'd'},
        {0x79, 'E'}, {0x71, 'F'}, {0x76, 'H'}, {0x38, 'L'}, {0x73, 'P'}, {0x3E, 'U'}, {0x50, 'r'},
        {0x5C, 'o'}, {0x54, 'n'}, {0x40, '-'}, {0x08, '_'}, {0x00, ' '}};
    auto it = kDigits.find(segments);
    return it == kDigits.end() ? '?' : it->second;
}

uint64_t ParseCount(const std::string& option, const std::string& text) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw UsageError(option + " needs a decimal number, not \"" + text + "\"");
    return value;
}

uint16_t ParseAddress(const std::string& text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
        throw UsageError("--dump needs a hex address 0000-FFFF, not \"" + text + "\"");
    return uint16_t(value);
}

struct Dump {
    uint16_t Address;
    uint64_t Length;
};

struct Action {
    bool IsHexFile;
    std::string Text;  // keys, or the keys of the file's records once read
};

struct Options {
    std::vector<Action> Actions;
    uint64_t KeySteps = 20000;
    uint64_t Steps = 1000000;
    bool Display = false;
    std::string TapeFile;
    std::vector<Dump> Dumps;
};

Options ParseArgs(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--keys") {
            o.Actions.push_back({false, value()});
        } else if (a == "--type-hex") {
            o.Actions.push_back({true, value()});
        } else if (a == "--key-steps") {
            o.KeySteps = ParseCount(a, value());
        } else if (a == "--steps") {
            o.Steps = ParseCount(a, value());
        } else if (a == "--display") {
            o.Display = true;
        } else if (a == "--tape") {
            o.TapeFile = value();
        } else if (a == "--dump") {
            const std::string& dumpArg = value();
            size_t colon = dumpArg.find(':');
            Dump d{ParseAddress(dumpArg.substr(0, colon)), 16};
            if (colon != std::string::npos) d.Length = ParseCount("--dump length", dumpArg.substr(colon + 1));
            o.Dumps.push_back(d);
        } else {
            throw UsageError("unknown option \"" + a + "\"");
        }
    }
    return o;
}

void StepBoard(CKestrelDoc& board, uint64_t instructions) {
    for (uint64_t n = 0; n < instructions; ++n) board.step();
}

void PressKeys(CKestrelDoc& board, const std::string& keys, uint64_t keySteps) {
    for (char key : keys) {
        if (key == ' ' || key == '\t') continue;
        board.SetKey(key);
        StepBoard(board, keySteps);
        board.SetKey(0);
        StepBoard(board, keySteps);
    }
}

}  // namespace

std::string DisplayLine(CKestrelDoc& board) {
    std::string line;
    for (uint16_t a = CKestrelDoc::kDisplay; a < CKestrelDoc::kDisplay + 8; ++a) {
        uint8_t segments = board.ReadMemory(a);
        line += SegmentChar(segments & 0x7F);
        if (segments & 0x80) line += '.';
    }
    return line;
}

int RunKestrelCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    try {
        options = ParseArgs(args);
        for (Action& action : options.Actions) {
            if (!action.IsHexFile) continue;
            std::ifstream in(action.Text, std::ios::binary);
            if (!in) throw std::runtime_error("cannot read " + action.Text);
            try {
                action.Text = KeysForRecords(ParseIntelHex(in));
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(action.Text + ": " + e.what());
            }
        }
    } catch (const UsageError& e) {
        err << "kestrel-cli: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        err << "kestrel-cli: " << e.what() << "\n";
        return 2;
    }

    CKestrelDoc board({.MonitorImage = MonitorRom(), .CpuThread = false, .TapeByteDelayMs = 0});
    for (const Action& action : options.Actions) PressKeys(board, action.Text, options.KeySteps);
    StepBoard(board, options.Steps);

    if (options.Display) out << DisplayLine(board) << "\n";
    for (const Dump& d : options.Dumps) {
        for (uint64_t offset = 0; offset < d.Length; offset += 16) {
            uint16_t a = uint16_t(d.Address + offset);
            out << MemoryBrowserLine(board, MemoryAreaLabel(a)) << "\n";
        }
    }
    if (!options.TapeFile.empty()) {
        if (auto error = board.Tapefile.SaveFile(options.TapeFile)) {
            err << "kestrel-cli: " << *error << "\n";
            return 2;
        }
    }
    return 0;
}
