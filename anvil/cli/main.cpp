// anvil-cli: the assembler without a window. Assembles one source file with the same engine as the
// window and writes the views it asks for, each exactly as the window saves it.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/mod_anvil.h"
#include "fileio/data_files.h"
#include "fileio/write.h"
#include "output/outputs.h"
#include "richtext/stream_views.h"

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

// A report of the final pass as a line that editors and build tools read:
// "SOURCE:LINE: error: MESSAGE - TEXT", the message without the listing's blanks and stars.
std::string DiagnosticLine(const std::string& source, const anvil::Diagnostic& report) {
    std::string out =
        source + ":" + std::to_string(report.Line) +
        (anvil::DiagSeverity(report.Id) == anvil::Severity::Error ? ": error: " : ": warning: ");
    out.append(anvil::DiagWords(report.Id));
    if (!report.Text.empty()) out.append(" - ").append(report.Text);
    return out + "\n";
}

int Fail(const std::string& message) {
    std::cerr << "anvil-cli: " << message << '\n';
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<anvil::OutputKind, std::string> outputs;  // the file of each output asked for
    std::string source, opTable;
    bool rtf = false, sde = false, z80 = false, z180 = false, allPasses = false, quiet = false;
    using anvil::OutputKind;
    const std::map<std::string, OutputKind> outputOptions = {
        {"-l", OutputKind::Listing},   {"--listing", OutputKind::Listing},
        {"-s", OutputKind::SRecord},   {"--srec", OutputKind::SRecord},
        {"-x", OutputKind::IntelHex},  {"--hex", OutputKind::IntelHex},
        {"-d", OutputKind::DebugText}, {"--debug-text", OutputKind::DebugText},
        {"-b", OutputKind::Binary},    {"--bin", OutputKind::Binary},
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
        const auto output = outputOptions.find(arg);
        if (output != outputOptions.end() || arg == "--optable") {
            if (!hasValue) {
                if (i + 1 >= argc) return Fail("option " + arg + " needs a file name\n" + kUsage);
                value = argv[++i];
            }
            (output != outputOptions.end() ? outputs[output->second] : opTable) = value;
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

        // Freed memory stays with the process for reuse: every pass reads the source anew.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
    // Plain text goes straight into its file as the engine makes it; RTF needs the whole document
    // first (its colour table comes before the text); a view that is not saved only counts.
    const anvil::TextFormat format = rtf ? anvil::TextFormat::Rtf : anvil::TextFormat::Plain;
    struct TextOutput {
        richtext::Document Document;
        std::unique_ptr<richtext::FileView> File;
        richtext::CountingView Nothing;
        bool Held = false;  // kept in Document

        richtext::View& View() {
            if (File) return *File;
            if (Held) return Document;
            return Nothing;
        }
    };
    std::map<OutputKind, TextOutput> texts;
    for (const OutputKind kind : anvil::kOutputKinds) {
        if (kind == OutputKind::Binary) continue;
        TextOutput& text = texts[kind];
        const auto path = outputs.find(kind);
        if (path == outputs.end()) continue;
        if (format == anvil::TextFormat::Plain)
            text.File = std::make_unique<richtext::FileView>(path->second);
        else
            text.Held = true;
    }
    fileio::DiskReader files;
    anvil::Hooks hooks;
    hooks.PassStarting = [&texts](const anvil::PassStart& pass) {
        if (pass.Count != 1) return;
        for (auto& [kind, text] : texts) {
            text.View().Clear();
            text.View().SetColor(richtext::kBlack);
        }
    };
    if (!quiet) {
        // Standard error in blocks: a source with many errors gives many lines.
        static char errorBuffer[1 << 14];
        std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
        hooks.Reported = [&source](const anvil::Diagnostic& report) {
            if (report.Pass != 0) return;  // the final pass's reports only, also with --all-passes
            const std::string line = DiagnosticLine(source, report);
            std::fwrite(line.data(), 1, line.size(), stderr);
        };
    }
    anvil::ModAnvil engine({texts[OutputKind::Listing].View(), texts[OutputKind::SRecord].View(),
                            texts[OutputKind::IntelHex].View(), texts[OutputKind::DebugText].View()},
                           files, hooks);
    engine.OpTablePath = opTable.empty() ? anvil::FindOpTable(fileio::ProgramPath(argv[0])) : opTable;
    engine.Z80Enabled = z80;
    engine.Z180Enabled = z180;
    engine.ListAllPasses = allPasses;
    engine.Writers.DebugTextKind = sde ? "sde" : "ddt";

    const anvil::RunResult result = engine.Assemble(source);
    if (result.Status == anvil::RunStatus::NoOpTable || result.Status == anvil::RunStatus::SourceUnreadable)
        return Fail(result.Message);

    // Every output is written in full before any replaces its file: a run that cannot write one of
    // them leaves all of them as they were. They are checked, and committed, in the order of their
    // options' long names (bin, debug-text, hex, listing, srec): that order names the first of two
    // outputs that cannot be written, and keeps the last of two outputs given the same file.
    static constexpr OutputKind kWriteOrder[] = {OutputKind::Binary, OutputKind::DebugText,
                                                 OutputKind::IntelHex, OutputKind::Listing,
                                                 OutputKind::SRecord};
    std::vector<std::unique_ptr<fileio::PendingFile>> wholeFiles;
    std::vector<fileio::PendingFile*> saves;
    for (const OutputKind kind : kWriteOrder) {
        const auto path = outputs.find(kind);
        if (path == outputs.end()) continue;
        fileio::PendingFile* file = nullptr;
        if (kind != OutputKind::Binary && texts[kind].File) {
            file = &texts[kind].File->File();  // written during the run
        } else {
            file = wholeFiles.emplace_back(std::make_unique<fileio::PendingFile>(path->second)).get();
            if (file->Open()) {
                std::ostream& out = file->Stream();
                if (kind == OutputKind::Binary)
                    anvil::WriteBinaryImage(engine.MemoryImage.data(), engine.LowestAddress,
                                            engine.HighestAddress, out);
                else
                    anvil::WriteText(out, kind, format, texts[kind].Document);
                out.flush();
            }
        }
        file->Open();
        if (!file->Error().empty()) return Fail(file->Error());
        saves.push_back(file);
    }
    for (fileio::PendingFile* file : saves)
        if (std::string error = file->Commit(); !error.empty()) return Fail(error);

    std::cerr << anvil::SummaryLine(engine) << '\n';
    if (result.Status == anvil::RunStatus::Stopped) return 2;
    return engine.ErrorCount > 0 ? 1 : 0;
}
