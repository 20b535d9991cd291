// chisel-cli: the disassembler without a window, on the same engine.
//
//   chisel-cli -s prog.ds -l prog.dls prog.com      # source and listing of a CP/M program at 0100
//
// Prints "lowest XXXX, highest XXXX, size XXXX" on standard error after the run. Exit status 0 on
// success, 2 on failure: a usage error, an input or page file that cannot be read, an input fault
// met during the run, or an output that cannot be written. The outputs are written in full to
// temporary files and replace their targets only after a run that succeeded: a failed run leaves
// every output as it was.
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/disassembler.h"
#include "engine/output_forms.h"
#include "fileio/data_files.h"
#include "fileio/write.h"
#include "richtext/document.h"
#include "richtext/stream_views.h"
#include "tables/text_helpers.h"

#ifndef KIT_VERSION
#define KIT_VERSION "0"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: chisel-cli [OPTION]... INPUT\n"
    "Disassemble an 8080/Z80 binary or hex dump (a name ending in .dump or .ddump is read as a dump)\n"
    "into a listing, re-assemblable source, a hex view and a Binary Dump.\n"
    "\n"
    "Outputs:\n"
    "  -l, --listing FILE   listing (.dls)\n"
    "  -s, --source FILE    source (.ds)\n"
    "  -x, --dump FILE      hex view (.ddump)\n"
    "  -b, --bin FILE       Binary Dump (.dbin)\n"
    "      --rtf            text outputs as RTF, not plain text\n"
    "\n"
    "Options:\n"
    "      --offset HHHH    load offset of a binary input (default 0100)\n"
    "      --gen-ascii      check \"Gen Ascii\": characters in the listing\n"
    "      --all8-byte      check \"All 8 bit EQUs as Byte\"\n"
    "      --all16-address  check \"All 16 bit EQUs as Address\"\n"
    "      --all-passes     check \"List All Passes\"\n"
    "      --no-equ8        clear \"Gen 8 bit EQUs\" (checked by default)\n"
    "      --no-equ16       clear \"Gen 16 bit EQUs\" (checked by default)\n"
    "      --no-asm-compat  clear \"ASM Compatable\" (checked by default)\n"
    "      --pages DIR      folder of the five page files (default: beside the program, else the\n"
    "                       installed data folder PREFIX/share/larkspur-kit)\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Prints \"lowest XXXX, highest XXXX, size XXXX\" on standard error. Exit status: 0 on success, 2 on\n"
    "failure (bad usage, an unreadable input or page file, an input fault, an output that cannot be\n"
    "written); a failed run changes no output file.\n"
    "\n"
    "Examples:\n"
    "  chisel-cli -s prog.ds -l prog.dls prog.com\n"
    "\n"
    "  chisel-cli --offset 8000 -s counter.ds counter.bin\n";

constexpr const char* kVersion =
    "chisel-cli (Larkspur kit) " KIT_VERSION
    "\n"
    "License GPL-2.0-or-later: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

struct Arguments {
    std::string Input, Listing, Source, Dump, Bin, Pages;
    std::string Offset = "0100";
    bool Rtf = false;
    chisel::Options Options;
};

// A message on standard error, written in one piece. (The program uses no iostreams: setting
// them up costs a short run more than its messages are worth.)
void Say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// A message of the engine: an error as its text, a warning marked as one.
void SayMessage(const chisel::Message& message) {
    const bool warning = chisel::SeverityOf(message.Id) == chisel::Severity::Warning;
    Say(std::string("chisel-cli: ") + (warning ? "warning: " : "") + chisel::MessageText(message) + '\n');
}

int UsageError(const std::string& message) {
    Say("chisel-cli: " + message + '\n' + kUsage);
    return 2;
}

bool IsOffsetText(const std::string& text) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Parses the command line; returns an exit status when the program must stop here.
std::optional<int> Parse(int argc, char** argv, Arguments& a) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        auto value = [&](std::string& target) -> bool {
            if (inlineValue) {
                target = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            target = args[++i];
            return true;
        };
        auto flag = [&](bool& target, bool state) -> bool {
            target = state;
            return !inlineValue;
        };
        bool ok = true;
        if (arg == "--" && !inlineValue) {  // the rest are file names, even those starting with "-"
            for (++i; i < args.size(); ++i) {
                if (!a.Input.empty())
                    return UsageError("more than one input: " + a.Input + " and " + args[i]);
                a.Input = args[i];
            }
            break;
        } else if ((arg == "--help" || arg == "--version") && inlineValue) {
            return UsageError("option " + arg + " takes no value");
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "-V" || arg == "--version") {
            std::fputs(kVersion, stdout);
            return 0;
        } else if (arg == "-l" || arg == "--listing") {
            ok = value(a.Listing);
        } else if (arg == "-s" || arg == "--source") {
            ok = value(a.Source);
        } else if (arg == "-x" || arg == "--dump") {
            ok = value(a.Dump);
        } else if (arg == "-b" || arg == "--bin") {
            ok = value(a.Bin);
        } else if (arg == "--pages") {
            ok = value(a.Pages);
        } else if (arg == "--offset") {
            ok = value(a.Offset);
            if (ok && !IsOffsetText(a.Offset))
                return UsageError("the offset \"" + a.Offset + "\" is not one to four hexadecimal digits");
        } else if (arg == "--rtf") {
            ok = flag(a.Rtf, true);
        } else if (arg == "--gen-ascii") {
            ok = flag(a.Options.AsciiColumn, true);
        } else if (arg == "--all8-byte") {
            ok = flag(a.Options.All8BitEqusAsByte, true);
        } else if (arg == "--all16-address") {
            ok = flag(a.Options.All16BitEqusAsAddress, true);
        } else if (arg == "--all-passes") {
            ok = flag(a.Options.ListAllPasses, true);
        } else if (arg == "--no-equ8") {
            ok = flag(a.Options.Write8BitEqus, false);
        } else if (arg == "--no-equ16") {
            ok = flag(a.Options.Write16BitEqus, false);
        } else if (arg == "--no-asm-compat") {
            ok = flag(a.Options.AsmCompatible, false);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + args[i]);
        } else if (a.Input.empty()) {
            a.Input = arg;
        } else {
            return UsageError("more than one input: " + a.Input + " and " + arg);
        }
        if (!ok) return UsageError("option " + arg + (inlineValue ? " takes no value" : " needs a value"));
    }
    if (a.Input.empty()) return UsageError("no input file");
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments a;
    if (auto status = Parse(argc, argv, a)) return *status;

    fileio::DiskReader reader;

    // Plain text goes straight into the files; RTF needs the whole document with its colours; a
    // view that is not saved only counts.
    struct Output {
        std::string Path;
        chisel::ViewKind Kind;
        richtext::Document Document;
        std::unique_ptr<richtext::FileView> File;
        richtext::CountingView Nothing;

        richtext::View& View() {
            if (Path.empty()) return Nothing;
            if (File) return *File;
            return Document;
        }
    };
    Output outputs[3] = {{a.Listing, chisel::ViewKind::Listing, {}, {}, {}},
                         {a.Source, chisel::ViewKind::Source, {}, {}, {}},
                         {a.Dump, chisel::ViewKind::Hex, {}, {}, {}}};
    for (Output& o : outputs)
        if (!o.Path.empty() && !a.Rtf) o.File = std::make_unique<richtext::FileView>(o.Path);

    chisel::Disassembler engine(reader, outputs[0].View(), outputs[1].View(), outputs[2].View());
    engine.Opt = a.Options;
    engine.OffsetText = a.Offset;
    // The page files beside the program, else in the installed data folder.
    engine.PageFolder =
        a.Pages.empty() ? fileio::FindDataFolder("Page0.ops", fileio::ProgramPath(argv[0])) : a.Pages;
    engine.Hooks.ShowError = SayMessage;

    // An input or page file that cannot be read stops the run before it starts, with the message
    // "chisel-cli: NAME: cannot read: REASON" from the engine.
    const chisel::RunResult result = engine.Run(a.Input);
    if (result == chisel::RunResult::PagesFailed || result == chisel::RunResult::NoInput) return 2;

    // The window's address summary. Nothing read leaves the bounds crossed (FFFF, 0000): size 0.
    const std::int32_t size =
        engine.HighAddress >= engine.LowAddress ? engine.HighAddress - engine.LowAddress + 1 : 0;
    Say("lowest " + chisel::Hex4(engine.LowAddress) + ", highest " + chisel::Hex4(engine.HighAddress) +
        ", size " + chisel::Hex4(size) + '\n');
    for (const chisel::Message& warning : engine.Warnings()) SayMessage(warning);

    // Every output is written in full before any replaces its file, and only a run that succeeded
    // replaces them: a failed run leaves every output as it was.
    std::vector<fileio::PendingFile*> files;
    std::vector<std::unique_ptr<fileio::PendingFile>> wholeFiles;
    auto whole = [&](const std::string& path, std::string_view bytes) {
        auto& file = *wholeFiles.emplace_back(std::make_unique<fileio::PendingFile>(path));
        file.Write(bytes);
        files.push_back(&file);
    };
    for (Output& o : outputs) {
        if (o.Path.empty()) continue;
        if (a.Rtf)
            whole(o.Path, chisel::ViewFile(o.Document, o.Kind, chisel::TextFormat::Rtf));
        else
            files.push_back(&o.File->File());
    }
    if (!a.Bin.empty()) whole(a.Bin, chisel::BinaryDump(engine));
    bool written = true;
    for (fileio::PendingFile* file : files) {
        file->Open();
        if (!file->Error().empty()) {
            Say("chisel-cli: " + file->Error() + '\n');
            written = false;
        }
    }
    if (!written || engine.ProblemCount > 0) return 2;
    for (fileio::PendingFile* file : files) {
        if (const std::string error = file->Commit(); !error.empty()) {
            Say("chisel-cli: " + error + '\n');
            return 2;
        }
    }
    return 0;
}
