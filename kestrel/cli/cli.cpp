// kestrel-cli: option parsing, the actions in command-line order, and the display, memory and tape outputs.
#include "cli.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "code_decoder.h"
#include "debugger.h"
#include "fileio/data_files.h"
#include "fileio/read.h"
#include "fileio/write.h"
#include "kestreldoc.h"
#include "memlines.h"
#include "monitor_rom.h"
#include "typing.h"

namespace kestrel {

#ifndef KIT_VERSION
#define KIT_VERSION "0"
#endif

namespace {

const char kUsage[] =
    "Usage: kestrel-cli [OPTION]...\n"
    "Run the Larkspur training board without a window: press keys, key in programs, run the CPU,\n"
    "and print the display, memory and the tape recorder's lines. The actions take place in the\n"
    "order given and may repeat.\n"
    "\n"
    "Actions:\n"
    "  --keys TEXT        press each key in TEXT (0-9 A-F R X @ - + W S L, Q = RESET; blanks ignored),\n"
    "                     each held and then released for --key-steps instructions\n"
    "  --type-hex FILE    key the data records of an Intel HEX file or a saved tape into memory\n"
    "                     through the monitor (RAM 8000-83FF and EEPROM 0300-03FF only)\n"
    "  --steps N          run N instructions (without any --steps, 1000000 run after the last\n"
    "                     --keys or --type-hex); at a breakpoint the run stops and prints\n"
    "                     \"break XXXX after N instructions\"\n"
    "  --break ADDR       set a breakpoint at hex address ADDR (repeatable): --steps and --trace stop\n"
    "                     before the instruction there (the instruction where a run starts executes)\n"
    "  --trace N          run N instructions like --steps, printing each before it executes: address,\n"
    "                     bytes, the instruction as chisel-cli writes it, and the registers as --regs\n"
    "  --regs             print the registers: PC SP AF BC DE HL IX IY as hex, and F as eight\n"
    "                     characters for bits 7 to 0 (S Z Y H X P N C when set, - when clear)\n"
    "  --set REG=HHHH     write a register (PC SP AF BC DE HL IX IY, or A B C D E F H L with HH)\n"
    "  --display          print the eight digits as one line of text\n"
    "  --dump ADDR[:LEN]  print LEN bytes (decimal, default 16) from hex address ADDR, 16 to a line;\n"
    "                     the dump ends at FFFF\n"
    "  --tape FILE        save the recorder's lines as \"OK Save\" writes them\n"
    "\n"
    "Settings:\n"
    "  --key-steps N      instructions a key is held and then released (default 20000)\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 2 for bad usage, an unreadable or malformed --type-hex file or one with\n"
    "data outside RAM and EEPROM, or a tape file that cannot be written (no tape file is then changed).\n"
    "\n"
    "Examples:\n"
    "  kestrel-cli --keys 8000@3EW05W --dump 8000:2\n"
    "\n"
    "  kestrel-cli --type-hex prog.hex --keys 8000@R --steps 200000 --display --keys Q --display\n"
    "\n"
    "  kestrel-cli --type-hex prog.hex --set PC=8000 --break 8010 --steps 100000 --regs --trace 5\n"
    "\n"
    "  kestrel-cli --type-hex prog.hex --keys 8000@801FS --tape tape.hex\n";

const char kVersion[] =
    "kestrel-cli (Larkspur kit) " KIT_VERSION
    "\n"
    "License GPL-2.0-or-later: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr uint64_t kDefaultSteps = 1000000;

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

unsigned ParseHex(const std::string& text, unsigned limit, const std::string& complaint) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > limit)
        throw UsageError(complaint + ", not \"" + text + "\"");
    return value;
}

uint16_t ParseAddress(const std::string& option, const std::string& text) {
    return uint16_t(ParseHex(text, 0xFFFF, option + " needs a hex address 0000-FFFF"));
}

// The registers --set writes: a whole pair, or its high or low byte.
struct RegisterField {
    const char* Name;
    uint16_t CpuRegisters::*Pair;
    int Shift;  // -1: the whole word; 8: the high byte; 0: the low byte
};
constexpr RegisterField kRegisterFields[] = {
    {"PC", &CpuRegisters::PC, -1}, {"SP", &CpuRegisters::SP, -1}, {"AF", &CpuRegisters::AF, -1},
    {"BC", &CpuRegisters::BC, -1}, {"DE", &CpuRegisters::DE, -1}, {"HL", &CpuRegisters::HL, -1},
    {"IX", &CpuRegisters::IX, -1}, {"IY", &CpuRegisters::IY, -1}, {"A", &CpuRegisters::AF, 8},
    {"F", &CpuRegisters::AF, 0},   {"B", &CpuRegisters::BC, 8},   {"C", &CpuRegisters::BC, 0},
    {"D", &CpuRegisters::DE, 8},   {"E", &CpuRegisters::DE, 0},   {"H", &CpuRegisters::HL, 8},
    {"L", &CpuRegisters::HL, 0}};

// --set REG=HHHH: the register's field and its value.
std::pair<const RegisterField*, uint16_t> ParseRegisterSetting(const std::string& text) {
    const size_t eq = text.find('=');
    std::string name = text.substr(0, eq);
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    const RegisterField* field = nullptr;
    for (const RegisterField& f : kRegisterFields)
        if (name == f.Name) field = &f;
    if (eq == std::string::npos || field == nullptr)
        throw UsageError(
            "--set needs REG=HHHH with REG one of PC SP AF BC DE HL IX IY A B C D E F H L, not \"" + text +
            "\"");
    const bool word = field->Shift < 0;
    return {field,
            uint16_t(ParseHex(text.substr(eq + 1), word ? 0xFFFF : 0xFF,
                              "--set " + name + " needs a hex value " + (word ? "0000-FFFF" : "00-FF")))};
}

void SetRegister(CpuRegisters& r, const RegisterField& field, uint16_t value) {
    uint16_t& pair = r.*field.Pair;
    if (field.Shift < 0)
        pair = value;
    else
        pair = uint16_t((pair & ~(0xFF << field.Shift)) | (value << field.Shift));
}

// The keys of the board as SetKey takes them (letters in either case), and the blanks kept for reading.
void CheckKeys(const std::string& keys) {
    static const std::string kKeys = "0123456789ABCDEFRX@-+WSLQ";
    for (size_t i = 0; i < keys.size(); ++i) {
        const char c = keys[i];
        if (c == ' ' || c == '\t') continue;
        if (kKeys.find(char(std::toupper(static_cast<unsigned char>(c)))) == std::string::npos) {
            const std::string shown = std::isprint(static_cast<unsigned char>(c))
                                          ? "\"" + std::string(1, c) + "\""
                                          : "byte " + std::to_string(static_cast<unsigned char>(c));
            throw UsageError("--keys \"" + keys + "\": " + shown + " at position " + std::to_string(i + 1) +
                             " is no key (keys: 0-9 A-F R X @ - + W S L, Q = RESET)");
        }
    }
}

// The whole of a file, or an error naming it and the reason ("prog.hex: cannot read: Is a directory").
// A FIFO or a device is refused at once: reading one could wait for ever or never end.
std::string ReadWholeFile(const std::string& path) {
    fileio::ReadResult file = fileio::ReadFile(path);
    if (!file) throw std::runtime_error(fileio::CannotRead(path, file.Reason));
    return std::move(file.Text);
}

// The monitor's keys for the data records of a --type-hex file, or an error naming the file, and the
// line for a record that cannot be read or whose bytes would not land in RAM or EEPROM.
std::string ProgramKeys(const std::string& path) {
    std::istringstream in(ReadWholeFile(path));
    std::vector<HexRecord> records;
    try {
        records = ParseIntelHex(in);
    } catch (const IntelHexError& e) {
        throw std::runtime_error(path + ":" + std::to_string(e.Line) + ": " + e.Reason);
    }
    if (const auto outside = FirstUnwritableByte(records))
        throw std::runtime_error(path + ":" + std::to_string(outside->Line) + ": " + outside->Reason());
    return KeysForRecords(records);
}

// One step of the command line, carried out in the order given.
struct Action {
    enum class Kind { Keys, Program, Steps, Display, Dump, Tape, Break, Trace, Regs, Set };
    Kind What;
    // Keys: the keys; Program: the keys of a --type-hex file's records; Tape: the file
    std::string Text;
    uint64_t Count = 0;                       // Steps, Trace: instructions; Dump: bytes
    uint16_t Address = 0;                     // Dump, Break; Set: the value
    const RegisterField* Register = nullptr;  // Set
};

struct Options {
    std::vector<Action> Actions;
    uint64_t KeySteps = kKeyHoldSteps;
    bool Trace = false;  // a --trace needs the decoder's page files
    bool Help = false, Version = false;
};

Options ParseArgs(const std::vector<std::string>& args) {
    Options o;
    bool anySteps = false;
    size_t afterLastKeys = 0;  // where the default run goes when no --steps is given
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::optional<std::string> inlineValue;
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            inlineValue = a.substr(a.find('=') + 1);
            a.resize(a.find('='));
        }
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        auto noValue = [&] {
            if (inlineValue) throw UsageError(a + " takes no value");
        };
        if (a == "-h" || a == "--help") {
            o.Help = true;
            return o;
        } else if (a == "-V" || a == "--version") {
            o.Version = true;
            return o;
        } else if (a == "--keys") {
            std::string keys = value();
            CheckKeys(keys);
            o.Actions.push_back({Action::Kind::Keys, std::move(keys), 0, 0});
            afterLastKeys = o.Actions.size();
        } else if (a == "--type-hex") {
            o.Actions.push_back({Action::Kind::Program, ProgramKeys(value()), 0, 0});
            afterLastKeys = o.Actions.size();
        } else if (a == "--key-steps") {
            o.KeySteps = ParseCount(a, value());
        } else if (a == "--steps") {
            o.Actions.push_back({Action::Kind::Steps, {}, ParseCount(a, value()), 0});
            anySteps = true;
        } else if (a == "--break") {
            o.Actions.push_back({Action::Kind::Break, {}, 0, ParseAddress(a, value())});
        } else if (a == "--trace") {
            o.Actions.push_back({Action::Kind::Trace, {}, ParseCount(a, value()), 0});
            anySteps = true;
            o.Trace = true;
        } else if (a == "--regs") {
            noValue();
            o.Actions.push_back({Action::Kind::Regs, {}, 0, 0});
        } else if (a == "--set") {
            auto [field, setting] = ParseRegisterSetting(value());
            o.Actions.push_back({Action::Kind::Set, {}, 0, setting, field});
        } else if (a == "--display") {
            noValue();
            o.Actions.push_back({Action::Kind::Display, {}, 0, 0});
        } else if (a == "--tape") {
            o.Actions.push_back({Action::Kind::Tape, value(), 0, 0});
        } else if (a == "--dump") {
            const std::string dumpArg = value();
            const size_t colon = dumpArg.find(':');
            Action d{Action::Kind::Dump, dumpArg, 16, ParseAddress("--dump", dumpArg.substr(0, colon))};
            if (colon != std::string::npos) d.Count = ParseCount("--dump length", dumpArg.substr(colon + 1));
            o.Actions.push_back(d);
        } else {
            throw UsageError("unknown option \"" + args[i] + "\"");
        }
    }
    if (!anySteps) {
        o.Actions.insert(o.Actions.begin() + std::ptrdiff_t(afterLastKeys),
                         {Action::Kind::Steps, {}, kDefaultSteps, 0});
    }
    return o;
}

// The registers as --regs and --trace print them.
std::string RegisterLine(const CpuRegisters& r) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "PC=%04X SP=%04X AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X F=", r.PC, r.SP, r.AF,
                  r.BC, r.DE, r.HL, r.IX, r.IY);
    std::string text = line;
    static const char kLetters[] = "SZYHXPNC";
    for (int bit = 7; bit >= 0; --bit) text += (r.F() >> bit) & 1 ? kLetters[7 - bit] : '-';
    return text;
}

void PrintBreak(const StopReason& stop, std::ostream& out) {
    char line[64];
    std::snprintf(line, sizeof line, "break %04X after %llu instructions", stop.Address,
                  static_cast<unsigned long long>(stop.Instructions));
    out << line << "\n";
}

// --steps with breakpoints: the run stops at one.
void RunSteps(CKestrelDoc& board, uint64_t instructions, std::ostream& out) {
    if (board.Debug().Breakpoints().empty()) {
        for (uint64_t n = 0; n < instructions; ++n) board.Step();
        return;
    }
    const StopReason stop = board.Debug().Execute(instructions);
    if (stop.Kind == StopKind::Breakpoint) PrintBreak(stop, out);
}

// --trace: each instruction printed before it executes, the run stopping at breakpoints as --steps does.
void Trace(CKestrelDoc& board, const CodeDecoder& decoder, uint64_t instructions, std::ostream& out) {
    Debugger& debug = board.Debug();
    for (uint64_t n = 0; n < instructions; ++n) {
        const CpuRegisters r = debug.Registers();
        const CodeLine code = decoder.Decode(board, r.PC);
        std::string bytes;
        for (uint8_t b : code.Bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%s%02X", bytes.empty() ? "" : " ", b);
            bytes += hex;
        }
        bytes.resize(std::max<size_t>(bytes.size() + 1, 10), ' ');
        std::string text = code.Text();
        text.resize(std::max<size_t>(text.size() + 1, 13), ' ');
        char address[8];
        std::snprintf(address, sizeof address, "%04X  ", r.PC);
        out << address << bytes << text << RegisterLine(r) << "\n";
        const StopReason stop = debug.Execute(1);
        if (stop.Kind == StopKind::Breakpoint) {
            PrintBreak({stop.Kind, stop.Address, stop.PC, n + 1}, out);
            return;
        }
    }
}

void StepBoard(CKestrelDoc& board, uint64_t instructions) {
    for (uint64_t n = 0; n < instructions; ++n) board.Step();
}

// --keys: each key held and then released for the key steps, RESET as long as any other key.
void PressKeys(CKestrelDoc& board, const std::string& keys, uint64_t keySteps) {
    for (char key : keys) {
        if (key == ' ' || key == '\t') continue;
        board.SetKey(key);
        StepBoard(board, keySteps);
        board.SetKey(0);
        StepBoard(board, keySteps);
    }
}

// --type-hex: the program's keys typed through the monitor, the board stepped from one due key to the
// next (the board's CPU is not running: each key is down exactly while typed, for the key steps).
void TypeProgram(CKestrelDoc& board, const std::string& keys, uint64_t keySteps) {
    KeyTyping typing(board, keySteps);
    typing.Type(keys);
    for (uint64_t due = typing.Advance(); due != KeyTyping::kDone; due = typing.Advance())
        StepBoard(board, due - board.Instructions());
}

// Lines of 16 bytes from the address, each labelled by its own first address and area; the dump ends
// at FFFF (the last line may then be shorter), with a note when the range asked for runs past it.
void DumpMemory(CKestrelDoc& board, const Action& dump, std::ostream& out, std::ostream& err) {
    const uint64_t end = std::min<uint64_t>(uint64_t(dump.Address) + dump.Count, 0x10000);
    for (uint64_t a = dump.Address; a < end; a += 16) {
        std::string line = MemoryLine(board, MemoryAreaLabel(uint16_t(a)));
        if (a + 16 > 0x10000) {  // the line would run on at 0000: keep the bytes up to FFFF
            const size_t bytes = size_t(0x10000 - a);
            line = line.substr(0, 8 + 3 * bytes) + " " + line.substr(8 + 48 + 1, bytes);
        }
        out << line << "\n";
    }
    if (uint64_t(dump.Address) + dump.Count > 0x10000)
        err << "kestrel-cli: --dump " << dump.Text << ": the dump ends at FFFF\n";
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
    // Every file is read and every option checked before the board runs.
    Options options;
    try {
        options = ParseArgs(args);
    } catch (const UsageError& e) {
        err << "kestrel-cli: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        err << "kestrel-cli: " << e.what() << "\n";
        return 2;
    }
    if (options.Help) {
        out << kUsage;
        return 0;
    }
    if (options.Version) {
        out << kVersion;
        return 0;
    }

    std::unique_ptr<CodeDecoder> decoder;
    if (options.Trace) {
        std::string problem;
        decoder = CodeDecoder::Load(fileio::ProgramPath(), &problem);
        if (!decoder) {
            err << "kestrel-cli: --trace: " << problem << "\n";
            return 2;
        }
    }

    CKestrelDoc board({.MonitorImage = MonitorRom(), .CpuThread = false, .TapeByteDelayMs = 0});
    // Tape files are written in full as their action comes and replace their targets only when every
    // one of them could be written, so a failed run leaves every tape file as it was.
    std::vector<std::unique_ptr<fileio::PendingFile>> tapes;
    for (const Action& action : options.Actions) {
        switch (action.What) {
            case Action::Kind::Keys:
                PressKeys(board, action.Text, options.KeySteps);
                break;
            case Action::Kind::Program:
                TypeProgram(board, action.Text, options.KeySteps);
                break;
            case Action::Kind::Steps:
                RunSteps(board, action.Count, out);
                break;
            case Action::Kind::Break:
                board.Debug().AddBreakpoint(action.Address);
                break;
            case Action::Kind::Trace:
                Trace(board, *decoder, action.Count, out);
                break;
            case Action::Kind::Regs:
                out << RegisterLine(board.Debug().Registers()) << "\n";
                break;
            case Action::Kind::Set: {
                CpuRegisters r = board.Debug().Registers();
                SetRegister(r, *action.Register, action.Address);
                board.Debug().SetRegisters(r);
                break;
            }
            case Action::Kind::Display:
                out << DisplayLine(board) << "\n";
                break;
            case Action::Kind::Dump:
                DumpMemory(board, action, out, err);
                break;
            case Action::Kind::Tape: {
                auto& tape = *tapes.emplace_back(std::make_unique<fileio::PendingFile>(action.Text));
                if (tape.Open()) board.Tapefile.SaveLines(tape.Stream());
                tape.Stream().flush();
                if (!tape.Error().empty()) {
                    err << "kestrel-cli: " << tape.Error() << "\n";
                    return 2;
                }
                break;
            }
        }
    }
    out.flush();
    for (auto& tape : tapes) {
        if (const std::string error = tape->Commit(); !error.empty()) {
            err << "kestrel-cli: " << error << "\n";
            return 2;
        }
    }
    return 0;
}

}  // namespace kestrel
