// anvil-cli: the assembler without a window. Assembles one source file with the same engine as the
// window and writes the views it asks for, each exactly as the window saves it.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/hex_text.h"
#include "engine/mod_anvil.h"
#include "richtext/files.h"
#include "richtext/writers.h"

namespace {

#ifndef KIT_VERSION
#define KIT_VERSION "0"
#endif

const char* const kUsage =
    "Usage: anvil-cli [OPTION]... SOURCE\n"
    "Assemble an 8080/Z80/Z180 source file into a listing and object files.\n"
    "\n"
    "Outputs:\n"
    "  -l, --listing FILE     listing\n"
    "  -s, --srec FILE        Motorola S-record text\n"
    "  -x, --hex FILE         Intel HEX text\n"
    "  -d, --debug-text FILE  SDE/DDT text\n"
    "  -b, --bin FILE         binary image\n"
    "      --rtf              text outputs as RTF, not plain text\n"
    "      --sde              SDE dialect of the debugger text (default DDT)\n"
    "\n"
    "Options:\n"
    "      --z80, --z180      start with the \"Z80\" / \"180\" boxes checked (z180 implies z80)\n"
    "      --all-passes       \"List All Passes\"\n"
    "      --optable FILE     opcode table (default: OpTable.def beside the program, else in the\n"
    "                         installed data folder PREFIX/share/larkspur-kit)\n"
    "  -q, --quiet            no error and warning lines, only the summary\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Each error and warning of the final pass is reported on standard error as\n"
    "\"SOURCE:LINE: error: MESSAGE - TEXT\" or \"SOURCE:LINE: warning: MESSAGE - TEXT\", then the summary\n"
    "\"N errors, M warnings, lowest XXXX, highest XXXX, size XXXX\".\n"
    "Exit status: 0 on success, 1 when the source has errors, 2 when it could not assemble or write\n"
    "(a run that cannot write one of its outputs changes none of them).\n"
    "\n"
    "Examples:\n"
    "  anvil-cli -l prog.ls -x prog.hex -b prog.bin prog.asm\n"
    "\n"
    "  anvil-cli --z80 -q -s prog.mx prog.asm\n";

const char* const kVersion =
    "anvil-cli (Larkspur kit) " KIT_VERSION
    "\n"
    "License GPL-2.0-or-later: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// A listing diagnostic as a line that editors and build tools read: "SOURCE:LINE: error: MESSAGE - TEXT".
std::string DiagnosticLine(const std::string& source, bool isError, std::string_view message,
                           std::string_view text, std::int32_t line) {
    // The listing frames some messages with blanks and stars ("  *** Terminal - ... **** ").
    const auto framing = [](char c) { return c == ' ' || c == '*'; };
    while (!message.empty() && framing(message.front())) message.remove_prefix(1);
    while (!message.empty() && framing(message.back())) message.remove_suffix(1);
    std::string out = source + ":" + std::to_string(line) + (isError ? ": error: " : ": warning: ");
    out.append(message);
    if (!text.empty()) out.append(" - ").append(text);
    return out + "\n";
}

int Fail(const std::string& message) {
    std::cerr << "anvil-cli: " << message << '\n';
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> outputs;  // kind -> path
    std::string source, opTable;
    bool rtf = false, sde = false, z80 = false, z180 = false, allPasses = false, quiet = false;
    const std::map<std::string, std::string> fileOptions = {
        {"-l", "listing"}, {"--listing", "listing"}, {"-s", "srec"},           {"--srec", "srec"},
        {"-x", "hex"},     {"--hex", "hex"},         {"-d", "debug"},          {"--debug-text", "debug"},
        {"-b", "bin"},     {"--bin", "bin"},         {"--optable", "optable"},
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasValue = true;
        }
        if (arg == "--" && !hasValue) {  // the rest are file names, even those starting with "-"
            for (++i; i < argc; ++i) {
                if (!source.empty()) return Fail("only one source file, please\n" + std::string(kUsage));
                source = argv[i];
            }
            break;
        }
        const bool flag = !hasValue;  // a switch given a value ("--rtf=1") is no known option
        if (flag && (arg == "-h" || arg == "--help")) {
            std::cout << kUsage;
            return 0;
        }
        if (flag && (arg == "-V" || arg == "--version")) {
            std::cout << kVersion;
            return 0;
        }
        if (const auto it = fileOptions.find(arg); it != fileOptions.end()) {
            if (!hasValue) {
                if (i + 1 >= argc) return Fail("option " + arg + " needs a file name\n" + kUsage);
                value = argv[++i];
            }
            (it->second == "optable" ? opTable : outputs[it->second]) = value;
        } else if (flag && arg == "--rtf") {
            rtf = true;
        } else if (flag && arg == "--sde") {
            sde = true;
        } else if (flag && arg == "--z80") {
            z80 = true;
        } else if (flag && arg == "--z180") {
            z80 = z180 = true;
        } else if (flag && arg == "--all-passes") {
            allPasses = true;
        } else if (flag && (arg == "-q" || arg == "--quiet")) {
            quiet = true;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return Fail("unknown option " + std::string(argv[i]) + "\n" + kUsage);
        } else if (source.empty()) {
            source = arg;
        } else {
            return Fail("only one source file, please\n" + std::string(kUsage));
        }
    }
    if (source.empty()) return Fail(std::string("no source file\n") + kUsage);

        // Freed memory stays with the process for reuse: every pass reads the source anew, and the
        // views grow to a few times its size.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
    richtext::Document listing, srec, hex, sdeView;
    std::error_code sizeError;
    if (const auto bytes = std::filesystem::file_size(source, sizeError); !sizeError && bytes < (64u << 20)) {
        // The listing is about three times the source; the object texts follow the 64 KB image.
        listing.Reserve(bytes * 3 + 4096, bytes / 8 + 64);
        for (richtext::Document* d : {&srec, &hex, &sdeView}) d->Reserve(6 * 65536, 65536);
    }
    fileio::DiskReader files;
    anvil::Hooks hooks;
    if (!quiet) {
        // Standard error in blocks: a source with many errors gives many lines.
        static char errorBuffer[1 << 14];
        std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
        hooks.Diagnostic = [&source](bool isError, std::string_view message, std::string_view text,
                                     std::int32_t line) {
            const std::string report = DiagnosticLine(source, isError, message, text, line);
            std::fwrite(report.data(), 1, report.size(), stderr);
        };
    }
    anvil::ModAnvil engine({listing, srec, hex, sdeView}, files, hooks);
    if (opTable.empty()) {
        const std::string program = richtext::ProgramPath(argv[0]);
        opTable = richtext::FindDataFile("OpTable.def", program);
        if (opTable.empty()) opTable = richtext::DataFileCandidates("OpTable.def", program).front();
    }
    engine.OpTablePath = opTable;
    engine.Z80Enabled = z80;
    engine.Z180Enabled = z180;
    engine.ListAllPasses = allPasses;
    engine.Writers.DebugTextKind = sde ? "sde" : "ddt";

    const anvil::RunResult result = engine.Assemble(source);
    if (result.Status == anvil::RunStatus::NoOpTable || result.Status == anvil::RunStatus::SourceUnreadable)
        return Fail(result.Message);

    richtext::RtfStyle listingStyle;
    listingStyle.TabStopsTwips = richtext::TabStopsInM({0, 7, 21, 28, 35, 49, 56, 63, 70, 77});
    const richtext::RtfStyle plainStyle;
    const std::map<std::string, std::pair<const richtext::Document*, const richtext::RtfStyle*>> views = {
        {"listing", {&listing, &listingStyle}},
        {"srec", {&srec, &plainStyle}},
        {"hex", {&hex, &plainStyle}},
        {"debug", {&sdeView, &plainStyle}},
    };
    // Every output is written in full before any replaces its file: a run that cannot write one of
    // them leaves all of them as they were.
    std::vector<std::unique_ptr<richtext::PendingFile>> saves;
    for (const auto& [kind, path] : outputs) {
        auto& file = *saves.emplace_back(std::make_unique<richtext::PendingFile>(path));
        if (!file.Open()) return Fail(file.Error());
        std::ostream& out = file.Stream();
        if (kind == "bin") {
            anvil::WriteBinaryImage(engine.MemoryImage.data(), engine.LowestAddress, engine.HighestAddress,
                                    out);
        } else {
            const auto& [doc, style] = views.at(kind);
            if (rtf)
                richtext::WriteRtf(*doc, *style, out);
            else
                richtext::WritePlain(*doc, out);
        }
        out.flush();
        if (!file.Error().empty()) return Fail(file.Error());
    }
    for (auto& file : saves)
        if (std::string error = file->Commit(); !error.empty()) return Fail(error);

    const std::int64_t size = engine.LowestAddress > engine.HighestAddress
                                  ? 0
                                  : std::int64_t(engine.HighestAddress) - engine.LowestAddress + 1;
    std::cerr << engine.ErrorCount << " errors, " << engine.WarningCount << " warnings, lowest "
              << anvil::HexText(engine.LowestAddress, 16) << ", highest "
              << anvil::HexText(engine.HighestAddress, 16) << ", size " << anvil::HexDigits(size, 4) << '\n';
    if (result.Status == anvil::RunStatus::Stopped) return 2;
    return engine.ErrorCount > 0 ? 1 : 0;
}
