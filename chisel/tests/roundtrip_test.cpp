// The round trip: Chisel's source output, with an org line for the offset put in front, assembles
// with anvil-cli back to the very bytes of the input. Over every instruction the page files
// define, over random bytes, over relative jumps below address 0000 and over real Z80 programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "engine/output_forms.h"
#include "process.h"
#include "tables/text_helpers.h"

using namespace chisel;
using namespace chisel::testing;

namespace {

// $KIT_CPU_TESTS when set, else the folder the build was configured with.
std::string CpuTestsFolder() {
    const char* folder = std::getenv("KIT_CPU_TESTS");
    return folder && *folder ? folder : KIT_CPU_TESTS;
}

std::string Anvil() {
    return BinDir() + "/anvil-cli";
}

// Disassembles `bytes` at `offset` with the engine and the shipped pages, assembles the source
// with anvil-cli and returns the assembled bytes (failing the test on any complaint of anvil-cli).
std::string RoundTrip(const std::string& bytes, const std::string& offset, const std::string& what) {
    Bench b;
    EXPECT_EQ(b.RunBinary(bytes, offset), RunResult::Done) << what;
    EXPECT_EQ(b.Errors, "") << what;
    EXPECT_EQ(b.Engine.UnrecordedValues, 0) << what << ": keep the input small enough for the symbol table";
    ScratchFolder dir;
    dir.Write("back.s", " org 0" + offset + "h\r\n" + b.Source.Text());
    const auto r = RunCommand(dir, Quote(Anvil()) + " --z180 -l " + Quote(dir / "back.ls") + " -b " +
                                       Quote(dir / "back.bin") + " " + Quote(dir / "back.s"));
    EXPECT_EQ(r.Status, 0) << what << ": " << r.Err;
    if (r.Status != 0) {
        // Show the first complaints of the listing to make a failure readable.
        const std::string listing = dir.Read("back.ls");
        std::size_t at = 0;
        for (int shown = 0; shown < 5 && (at = listing.find("\n-", at)) != std::string::npos; ++shown, ++at) {
            const std::size_t lineStart = listing.rfind('\n', at - 1);
            ADD_FAILURE() << listing.substr(lineStart + 1, listing.find('\n', at + 1) - lineStart - 1);
        }
    }
    return dir.Read("back.bin");
}

// Operand bytes that the decoder will read behind an entry, by its markers.
int OperandBytes(const std::string& marker, const std::string& indexMarker) {
    if (marker == "YY" || marker == "DISP" || (!indexMarker.empty() && marker == indexMarker)) return 1;
    if (marker == "AAAA") return 2;
    return 0;
}

// One instance of every instruction the pages define: all of page 0, every byte behind CB, ED,
// DD and FD, and the indexed bit forms that address memory. Operand bytes vary.
std::string EveryInstruction(const OpcodePages& pages, int& count) {
    std::mt19937 random(1);
    auto operand = [&] { return static_cast<char>(random() & 0xFF); };
    std::string out;
    auto add = [&](std::string head, int operands) {
        for (int i = 0; i < operands; ++i) head.push_back(operand());
        out += head;
        ++count;
    };
    for (int k = 0; k < 256; ++k) {
        const PageEntry& e = pages.Page0[k];
        const std::string one(1, static_cast<char>(k));
        if (e.Mnemonic == "PBCB") {
            for (int b = 0; b < 256; ++b) add(one + static_cast<char>(b), 0);
        } else if (e.Mnemonic == "PBED") {
            for (int b = 0; b < 256; ++b) {
                const PageEntry& f = pages.PageED[b];
                add(one + static_cast<char>(b), OperandBytes(f.Operand1, "") + OperandBytes(f.Operand2, ""));
            }
        } else if (e.Mnemonic == "PBDD" || e.Mnemonic == "PBFD") {
            const bool dd = e.Mnemonic == "PBDD";
            const OpcodePage& page = dd ? pages.PageDD : pages.PageFD;
            const std::string marker = dd ? "IX" : "IY";
            for (int b = 0; b < 256; ++b) {
                const PageEntry& f = page[b];
                if (f.Operand1 == "PBCB") {
                    for (int op = 6; op < 256; op += 8) {  // the forms whose last byte addresses memory
                        std::string head = one + static_cast<char>(b) + operand() + static_cast<char>(op);
                        add(head, 0);
                    }
                    continue;
                }
                add(one + static_cast<char>(b),
                    OperandBytes(f.Operand1, marker) + OperandBytes(f.Operand2, marker));
            }
        } else {
            add(one, OperandBytes(e.Operand1, "") + OperandBytes(e.Operand2, ""));
        }
    }
    return out;
}

// Lines of the listing that are instructions (they start with an address, EQU lines with a tab).
int InstructionLines(const std::string& listing) {
    int n = 0;
    std::size_t at = 0;
    while (at < listing.size()) {
        if (listing[at] != '\t') ++n;
        at = listing.find('\n', at);
        if (at == std::string::npos) break;
        ++at;
    }
    return n;
}

class ChiselRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(Anvil())) GTEST_SKIP() << "anvil-cli is not built: " << Anvil();
    }
};

}  // namespace

TEST_F(ChiselRoundTrip, EveryInstructionOfThePages) {
    Bench b;
    ASSERT_TRUE(b.Engine.LoadPages()) << b.Errors;
    int count = 0;
    const std::string bytes = EveryInstruction(b.Engine.Pages, count);
    // Every instruction is decoded as itself: as many listing lines as instructions put in.
    b.RunBinary(bytes);
    EXPECT_EQ(InstructionLines(b.Listing.Text()), count);
    EXPECT_EQ(b.Listing.Text().find("UI"), std::string::npos);
    EXPECT_EQ(RoundTrip(bytes, "0100", "every instruction"), bytes);
}

// Random bytes decode as anything, undefined prefixed bytes included (they print as db). The one
// form no page entry can give back is an undocumented indexed bit form whose last byte names a
// register (DD CB d op or FD CB d op with op's low bits other than 6): page CB prints it as the
// plain register form. Those last bytes are turned into the memory form before the round trip;
// turning them keeps every instruction boundary where it was.
TEST_F(ChiselRoundTrip, RandomBytes) {
    for (unsigned seed : {11u, 22u, 33u}) {
        std::mt19937 random(seed);
        std::string bytes(4096, '\0');
        // One byte in four a prefix, so that prefixed and indexed bit forms turn up often.
        static const unsigned char kPrefixes[] = {0xCB, 0xDD, 0xED, 0xFD};
        for (char& c : bytes) {
            const auto r = static_cast<unsigned>(random());
            c = static_cast<char>((r & 0x300) == 0 ? kPrefixes[r & 3] : (r >> 16) & 0xFF);
        }

        Bench b;
        b.RunBinary(bytes);
        // Listing lines "AAAA\tDDCB dd.." or "AAAA\tFDCB dd..": the op byte is 3 behind the address.
        std::istringstream lines(b.Listing.Text());
        int mapped = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.size() < 10 || line[4] != '\t') continue;
            const std::string head = line.substr(5, 5);
            if (head != "DDCB " && head != "FDCB ") continue;
            const std::size_t opAt = HexValue(line.substr(0, 4)) + 3 - 0x0100;
            if (opAt >= bytes.size()) continue;  // cut short by the end
            auto& op = reinterpret_cast<unsigned char&>(bytes[opAt]);
            if ((op & 7) != 6) {
                op = static_cast<unsigned char>((op & 0xF8) | 6);
                ++mapped;
            }
        }
        EXPECT_GT(mapped, 0) << "seed " << seed << " met no register form; the mapping went untested";
        EXPECT_EQ(RoundTrip(bytes, "0100", "random bytes, seed " + std::to_string(seed)), bytes)
            << mapped << " indexed bit forms mapped";
    }
}

TEST_F(ChiselRoundTrip, RelativeJumpsBelowZeroAndCutShortEnd) {
    const std::string bytes = Bytes({0x18, 0x80, 0x10, 0xFA, 0x38, 0x00, 0xC3, 0x34});
    EXPECT_EQ(RoundTrip(bytes, "0000", "jumps below zero"), bytes);
}

TEST_F(ChiselRoundTrip, RealProgramsThroughBothCommandLines) {
    for (const char* name : {"prelim.com", "zexdoc.cim"}) {
        // The exercisers are test data kept outside the repository.
        const std::string path = CpuTestsFolder() + "/" + name;
        if (!std::filesystem::exists(path)) {
            const std::string missing = std::string("no ") + name + " in " + CpuTestsFolder() +
                                        " (set KIT_CPU_TESTS to the folder of the Z80 exercisers)";
            // CI sets KIT_REQUIRE_CPU_TESTS: there the exercisers must be present.
            const char* required = std::getenv("KIT_REQUIRE_CPU_TESTS");
            if (required && *required && std::string(required) != "0") GTEST_FAIL() << missing;
            GTEST_SKIP() << missing;
        }
        ScratchFolder dir;
        auto r = RunCommand(
            dir, Quote(BinDir() + "/chisel-cli") + " -s " + Quote(dir / "p.ds") + " " + Quote(path));
        ASSERT_EQ(r.Status, 0) << r.Err;
        dir.Write("p.s", " org 0100h\r\n" + dir.Read("p.ds"));
        r = RunCommand(dir, Quote(Anvil()) + " --z180 -b " + Quote(dir / "p.bin") + " " + Quote(dir / "p.s"));
        EXPECT_EQ(r.Status, 0) << name << ": " << r.Err;
        EXPECT_EQ(dir.Read("p.bin"), ReadDiskFile(path)) << name;
    }
}
