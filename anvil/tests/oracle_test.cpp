// Anvil checked against tools that share no code with it: every mnemonic of the kit's opcode table,
// with representative operands, must assemble (through anvil-cli) to the bytes that GNU as for the
// Z80 produces from the same instruction in Zilog notation, and binutils' objdump must decode those
// bytes back to that instruction; the Intel HEX and S-record texts must read back, through objcopy
// and srec_cat (which verify every checksum), into the bytes of the binary image.
//
// The tests need anvil-cli and OpTable.def in $KIT_BIN_DIR and the Debian packages binutils-z80,
// binutils and srecord; they work in a fresh temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// The cases: one instruction in Anvil's notation and the same one in Zilog's.

struct Operand {
    // One operand in both notations; the Anvil text goes into the assembler source and the Zilog
    // text into the GNU as source.
    std::string Anvil, Zilog;
};

// A whole instruction in both notations; the Zilog text also serves, after Normalise, as what
// objdump must print for Anvil's bytes.
struct Case {
    std::string Anvil, Zilog;
};

using Operands = std::vector<Operand>;

// Joins two operand lists; a is taken by value, so kReg8 + kIndexed leaves both named lists
// unchanged.
Operands operator+(Operands a, const Operands& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 8-bit registers and the memory operand at hl, in both spellings; names are case-insensitive.
const Operands kReg8 = {{"b", "b"}, {"c", "c"}, {"d", "d"}, {"e", "e"},    {"h", "h"},
                        {"l", "l"}, {"a", "a"}, {"A", "a"}, {"m", "(hl)"}, {"(HL)", "(hl)"}};
// Registers without the (hl) operand, for inp, outp, in0 and out0, whose memory forms are not
// among the documented cases.
const Operands kReg8NoMem = {{"b", "b"}, {"c", "c"}, {"d", "d"}, {"e", "e"},
                             {"h", "h"}, {"l", "l"}, {"a", "a"}};
// Indexed memory: the displacement in front, positive, negative, zero and both limits, in the
// number forms of the language.
const Operands kIndexed = {{"5(ix)", "(ix+5)"},     {"-3(iy)", "(iy-3)"},     {"0(ix)", "(ix+0)"},
                           {"127(iy)", "(iy+127)"}, {"-128(ix)", "(ix-128)"}, {"10h(IY)", "(iy+16)"},
                           {"-1(ix)", "(ix-1)"},    {"&H7F(ix)", "(ix+127)"}};
// Eighteen operands: the ten of kReg8 and the eight indexed ones.
const Operands kReg8Mem = kReg8 + kIndexed;

// Only the Zilog spelling is tested, since every memory operand there begins with a parenthesis;
// the mov loop uses it to leave out memory-to-memory pairs.
bool IsMemory(const std::string& zilog) {
    return zilog.front() == '(';
}

// 8-bit values in every number form, with the value they stand for.
const Operands kByte = {
    {"0", "0"},     {"12", "12"},   {"0FFh", "255"},       {"377o", "255"}, {"1010b", "10"},
    {"&H1F", "31"}, {"&o17", "15"}, {"'A'", "65"},         {"';'", "59"},   {"','", "44"},
    {"-1", "255"},  {"059", "59"},  {"1111$0000b", "240"}, {"7+8", "15"},   {"0ABh", "171"},
    {"'z'", "122"}};
// 16-bit values; the Zilog text may be hex with 0x, which Normalise turns into decimal before
// comparing with objdump, e.g. 0x1234 becomes 4660.
const Operands kWord = {{"0", "0"},           {"1234h", "0x1234"},  {"0FFFFh", "0xffff"}, {"65535", "65535"},
                        {"-2", "0xfffe"},     {"&HBEEF", "0xbeef"}, {"100o", "64"},       {"83F8h", "0x83f8"},
                        {"1000h-1", "0xfff"}, {"'*'", "42"}};
// Port numbers, written inside the parentheses of the Zilog in and out forms.
const Operands kPort = {{"0", "0"}, {"5", "5"}, {"0FEh", "0xfe"}, {"255", "255"}, {"'!'", "33"}};

// Formats a restart address as hex with 0x, e.g. 8*5 = 40 gives 0x28.
std::string Hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", v);
    return buf;
}

std::vector<Case> InstructionCases() {
    std::vector<Case> cases;
    // add appends one case; each pairs one mnemonic with every operand of a set, the Zilog prefix
    // carrying the mnemonic, any condition and any fixed first operand.
    auto add = [&](const std::string& anvil, const std::string& zilog) { cases.push_back({anvil, zilog}); };
    auto each = [&](const std::string& anvilMnemonic, const std::string& zilogPrefix, const Operands& set) {
        for (const Operand& o : set) add(anvilMnemonic + " " + o.Anvil, zilogPrefix + o.Zilog);
    };

    // ---- 8080 ----
    for (const Operand& d : kReg8Mem)
        for (const Operand& s : kReg8Mem)
            if (!(IsMemory(d.Zilog) && IsMemory(s.Zilog)))
                add("mov " + d.Anvil + "," + s.Anvil, "ld " + d.Zilog + "," + s.Zilog);
    // The immediate store goes to each register, to (hl) and to the indexed forms, always with the
    // value 42.
    for (const Operand& r : kReg8Mem) add("mvi " + r.Anvil + ",42", "ld " + r.Zilog + ",42");
    // The value side runs through every number form of kByte, with register a as target.
    for (const Operand& n : kByte) add("mvi a," + n.Anvil, "ld a," + n.Zilog);
    // Indexed stores with a displacement and an immediate byte both present.
    add("mvi 3(iy),0", "ld (iy+3),0");
    add("mvi -2(ix),0FFh", "ld (ix-2),255");
    // Register pairs in the 8080 letter names, the full names, the index registers and the aliases
    // x and y for ix and iy.
    const Operands pairs = {{"b", "bc"},  {"d", "de"},  {"h", "hl"},  {"sp", "sp"},
                            {"bc", "bc"}, {"de", "de"}, {"hl", "hl"}, {"SP", "sp"},
                            {"ix", "ix"}, {"iy", "iy"}, {"x", "ix"},  {"y", "iy"}};
    for (const Operand& p : pairs) add("lxi " + p.Anvil + ",1234h", "ld " + p.Zilog + ",0x1234");
    for (const Operand& n : kWord) add("lxi h," + n.Anvil, "ld hl," + n.Zilog);
    // Direct-address loads and stores: the Zilog number is put inside parentheses, so the same
    // kWord values exercise the address field.
    for (const Operand& n : kWord) {
        add("lda " + n.Anvil, "ld a,(" + n.Zilog + ")");
        add("sta " + n.Anvil, "ld (" + n.Zilog + "),a");
        add("lhld " + n.Anvil, "ld hl,(" + n.Zilog + ")");
        add("shld " + n.Anvil, "ld (" + n.Zilog + "),hl");
    }
    // Only bc and de serve as pointers for ldax and stax.
    for (const Operand& p : Operands{{"b", "bc"}, {"d", "de"}, {"bc", "bc"}, {"de", "de"}}) {
        add("ldax " + p.Anvil, "ld a,(" + p.Zilog + ")");
        add("stax " + p.Anvil, "ld (" + p.Zilog + "),a");
    }
    // The Zilog forms of add, adc and sbc name the accumulator explicitly and the others do not,
    // so the prefix carries a, only for those three.
    const std::vector<std::pair<std::string, std::string>> alu = {
        {"add", "add a,"}, {"adc", "adc a,"}, {"sub", "sub "}, {"sbb", "sbc a,"},
        {"ana", "and "},   {"xra", "xor "},   {"ora", "or "},  {"cmp", "cp "}};
    for (const auto& [m, z] : alu) each(m, z, kReg8Mem);
    const std::vector<std::pair<std::string, std::string>> aluImmediate = {
        {"adi", "add a,"}, {"aci", "adc a,"}, {"sui", "sub "}, {"sbi", "sbc a,"},
        {"ani", "and "},   {"xri", "xor "},   {"ori", "or "},  {"cpi", "cp "}};
    for (const auto& [m, z] : aluImmediate) each(m, z, kByte);
    each("inr", "inc ", kReg8Mem);
    each("dcr", "dec ", kReg8Mem);
    each("inx", "inc ", pairs);
    each("dcx", "dec ", pairs);
    for (const Operand& p : Operands{{"b", "bc"}, {"d", "de"}, {"h", "hl"}, {"sp", "sp"}, {"hl", "hl"}})
        add("dad " + p.Anvil, "add hl," + p.Zilog);
    // With an index register the pair named h stands for that register itself, so dad ix adds ix
    // to ix.
    add("dad ix", "add ix,ix");
    add("dad iy", "add iy,iy");
    add("dad x", "add ix,ix");
    // Operand-less 8080 instructions, including capitalised spellings to check that mnemonics are
    // read without regard to case.
    const std::vector<std::pair<std::string, std::string>> blank8080 = {
        {"xchg", "ex de,hl"}, {"daa", "daa"},      {"cma", "cpl"}, {"stc", "scf"}, {"cmc", "ccf"},
        {"rlc", "rlca"},      {"rrc", "rrca"},     {"ral", "rla"}, {"rar", "rra"}, {"xthl", "ex (sp),hl"},
        {"sphl", "ld sp,hl"}, {"pchl", "jp (hl)"}, {"ei", "ei"},   {"di", "di"},   {"hlt", "halt"},
        {"nop", "nop"},       {"ret", "ret"},      {"NOP", "nop"}, {"Ret", "ret"}};
    for (const auto& [m, z] : blank8080) add(m, z);
    // In the 8080 names jp and cp are the jump and call on positive, unlike the Zilog jp and cp;
    // each is tried with four addresses.
    const std::vector<std::pair<std::string, std::string>> jumps = {
        {"jmp", "jp "},    {"call", "call "},   {"jnz", "jp nz,"},   {"cnz", "call nz,"}, {"jz", "jp z,"},
        {"cz", "call z,"}, {"jnc", "jp nc,"},   {"cnc", "call nc,"}, {"jc", "jp c,"},     {"cc", "call c,"},
        {"jpo", "jp po,"}, {"cpo", "call po,"}, {"jpe", "jp pe,"},   {"cpe", "call pe,"}, {"jp", "jp p,"},
        {"cp", "call p,"}, {"jm", "jp m,"},     {"cm", "call m,"}};
    for (const auto& [m, z] : jumps)
        for (const Operand& n :
             Operands{{"0", "0"}, {"1234h", "0x1234"}, {"0FFFFh", "0xffff"}, {"&H8000", "0x8000"}})
            add(m + " " + n.Anvil, z + n.Zilog);
    const std::vector<std::pair<std::string, std::string>> returns = {
        {"rnz", "ret nz"}, {"rz", "ret z"},   {"rnc", "ret nc"}, {"rc", "ret c"},
        {"rpo", "ret po"}, {"rpe", "ret pe"}, {"rp", "ret p"},   {"rm", "ret m"}};
    for (const auto& [m, z] : returns) add(m, z);
    // rst takes the restart number 0 to 7 and the Zilog form takes its address n*8, e.g. rst 3
    // against rst 0x18.
    for (unsigned n = 0; n < 8; ++n) add("rst " + std::to_string(n), "rst " + Hex2(8 * n));
    // The number 7 written in octal must give the same restart as rst 7, address 0x38.
    add("rst 7o", "rst 0x38");
    for (const Operand& p : Operands{{"b", "bc"},
                                     {"d", "de"},
                                     {"h", "hl"},
                                     {"psw", "af"},
                                     {"PSW", "af"},
                                     {"bc", "bc"},
                                     {"ix", "ix"},
                                     {"iy", "iy"},
                                     {"x", "ix"},
                                     {"y", "iy"}}) {
        add("push " + p.Anvil, "push " + p.Zilog);
        add("pop " + p.Anvil, "pop " + p.Zilog);
    }
    // Anvil's in and out name only the port; the accumulator is implied.
    for (const Operand& p : kPort) {
        add("in " + p.Anvil, "in a,(" + p.Zilog + ")");
        add("out " + p.Anvil, "out (" + p.Zilog + "),a");
    }

    // ---- Z80 ----
    add("exaf", "ex af,af'");
    add("exx", "exx");
    // Relative jumps: the target as an address relative to the statement, both extremes included.
    const Operands targets = {
        {"$", "$"}, {"$+2", "$+2"}, {"$+129", "$+129"}, {"$-126", "$-126"}, {"$+100", "$+100"}};
    // $ is the statement's own address; a relative jump is two bytes long and counts from its end,
    // so $+129 and $-126 are the displacements +127 and -128, the two limits.
    const std::vector<std::pair<std::string, std::string>> relative = {{"djnz", "djnz "},  {"jr", "jr "},
                                                                       {"jrnz", "jr nz,"}, {"jrz", "jr z,"},
                                                                       {"jrnc", "jr nc,"}, {"jrc", "jr c,"}};
    for (const auto& [m, z] : relative) each(m, z, targets);
    // Operand-less Z80 instructions, several with Anvil names that differ from Zilog's, e.g. cci
    // for cpi and outir for otir.
    const std::vector<std::pair<std::string, std::string>> blankZ80 = {
        {"neg", "neg"},       {"retn", "retn"},    {"reti", "reti"},       {"im0", "im 0"},
        {"im1", "im 1"},      {"im2", "im 2"},     {"ldai", "ld a,i"},     {"ldar", "ld a,r"},
        {"stai", "ld i,a"},   {"star", "ld r,a"},  {"rrd", "rrd"},         {"rld", "rld"},
        {"ldi", "ldi"},       {"ldir", "ldir"},    {"ldd", "ldd"},         {"lddr", "lddr"},
        {"cci", "cpi"},       {"ccir", "cpir"},    {"ccd", "cpd"},         {"ccdr", "cpdr"},
        {"ini", "ini"},       {"inir", "inir"},    {"ind", "ind"},         {"indr", "indr"},
        {"outi", "outi"},     {"outir", "otir"},   {"outd", "outd"},       {"outdr", "otdr"},
        {"pcix", "jp (ix)"},  {"pciy", "jp (iy)"}, {"xtix", "ex (sp),ix"}, {"xtiy", "ex (sp),iy"},
        {"spix", "ld sp,ix"}, {"spiy", "ld sp,iy"}};
    for (const auto& [m, z] : blankZ80) add(m, z);
    // inp and outp go through port (c) with a register; their memory forms are in
    // UndocumentedZ80Cases.
    for (const Operand& r : kReg8NoMem) {
        add("inp " + r.Anvil, "in " + r.Zilog + ",(c)");
        add("outp " + r.Anvil, "out (c)," + r.Zilog);
    }
    // 16-bit add and subtract with carry into hl, for each other pair.
    for (const Operand& p : Operands{{"b", "bc"}, {"d", "de"}, {"h", "hl"}, {"sp", "sp"}, {"de", "de"}}) {
        add("dadc " + p.Anvil, "adc hl," + p.Zilog);
        add("dsbc " + p.Anvil, "sbc hl," + p.Zilog);
    }
    // Direct 16-bit loads and stores for the pairs other than hl, each tried with three addresses.
    for (const Operand& n : Operands{{"0", "0"}, {"1234h", "0x1234"}, {"0FFFFh", "0xffff"}}) {
        add("lbcd " + n.Anvil, "ld bc,(" + n.Zilog + ")");
        add("sbcd " + n.Anvil, "ld (" + n.Zilog + "),bc");
        add("lded " + n.Anvil, "ld de,(" + n.Zilog + ")");
        add("sded " + n.Anvil, "ld (" + n.Zilog + "),de");
        add("lspd " + n.Anvil, "ld sp,(" + n.Zilog + ")");
        add("sspd " + n.Anvil, "ld (" + n.Zilog + "),sp");
        add("lixd " + n.Anvil, "ld ix,(" + n.Zilog + ")");
        add("sixd " + n.Anvil, "ld (" + n.Zilog + "),ix");
        add("liyd " + n.Anvil, "ld iy,(" + n.Zilog + ")");
        add("siyd " + n.Anvil, "ld (" + n.Zilog + "),iy");
    }
    const std::vector<std::pair<std::string, std::string>> shifts = {
        {"rlcr", "rlc "}, {"rrcr", "rrc "}, {"ralr", "rl "}, {"rarr", "rr "},
        {"slar", "sla "}, {"srar", "sra "}, {"srlr", "srl "}};
    for (const auto& [m, z] : shifts) each(m, z, kReg8Mem);
    // bit, res and set take every bit number with each of the 18 operands of kReg8Mem, 432 cases
    // in all.
    for (const std::string m : {"bit", "res", "set"})
        for (unsigned b = 0; b < 8; ++b)
            for (const Operand& r : kReg8Mem)
                add(m + " " + std::to_string(b) + "," + r.Anvil, m + " " + std::to_string(b) + "," + r.Zilog);
    // Here h names the index register itself, as with dad ix, so dadx h is add ix,ix.
    for (const Operand& p : Operands{{"b", "bc"}, {"d", "de"}, {"h", "ix"}, {"sp", "sp"}})
        add("dadx " + p.Anvil, "add ix," + p.Zilog);
    for (const Operand& p : Operands{{"b", "bc"}, {"d", "de"}, {"h", "iy"}, {"sp", "sp"}})
        add("dady " + p.Anvil, "add iy," + p.Zilog);

    // ---- Z180 ----
    for (const Operand& p : Operands{{"b", "bc"}, {"d", "de"}, {"h", "hl"}, {"sp", "sp"}, {"hl", "hl"}})
        add("mlt " + p.Anvil, "mlt " + p.Zilog);
    // tst is tried without the indexed operands, which kReg8 leaves out.
    each("tst", "tst ", kReg8);
    each("tsti", "tst ", kByte);
    each("tstio", "tstio ", kPort);
    // in0 and out0 pair each register with each port, 7 by 5 cases apiece; the port comes first in
    // out0.
    for (const Operand& r : kReg8NoMem)
        for (const Operand& p : kPort) {
            add("in0 " + r.Anvil + "," + p.Anvil, "in0 " + r.Zilog + ",(" + p.Zilog + ")");
            add("out0 " + p.Anvil + "," + r.Anvil, "out0 (" + p.Zilog + ")," + r.Zilog);
        }
    // These five have the same name in both notations.
    for (const std::string m : {"otim", "otdm", "otimr", "otdmr", "slp"}) add(m, m);
    return cases;
}

// Forms that give the Z80's undocumented opcodes: the memory operand of inp and outp (ED 70, ED 71)
// and the shift sllr (CB 30); GNU as takes them only in its full Z80 mode, not as a Z180.
std::vector<Case> UndocumentedZ80Cases() {
    // In GNU as notation the memory operand of inp reads into the flags only and that of outp
    // writes zero.
    std::vector<Case> cases = {{"inp m", "in f,(c)"}, {"outp m", "out (c),0"}};
    // sllr with all 18 operands of kReg8Mem, spelled sli for GNU as.
    for (const Operand& r : kReg8Mem) cases.push_back({"sllr " + r.Anvil, "sli " + r.Zilog});
    return cases;
}

// ---------------------------------------------------------------------------------------------
// Running the tools.

std::string EnvOr(const char* name, const std::string& fallback) {
    // An empty value counts as unset, so the fallback applies then too.
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Single quotes keep blanks in a path from splitting the shell word.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A file that cannot be opened reads as an empty string, which callers then see as a size or
// emptiness mismatch.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Binary mode writes the text unchanged, with no line-end translation.
void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Runs a shell command with its output in files beside the work; returns the exit status.
int RunShell(const std::string& command, const fs::path& outFile, const fs::path& errFile) {
    // Standard output and error go to the two files, so the command prints nothing into the test's
    // own output.
    const std::string full = command + " >" + Quote(outFile) + " 2>" + Quote(errFile);
    const int status = std::system(full.c_str());
    // A command that did not exit normally, e.g. one ended by a signal, yields -1, which never
    // equals the expected 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An assertion failing in SetUp stops the test before its body runs.
        bin_ = EnvOr("KIT_BIN_DIR", "");
        ASSERT_FALSE(bin_.empty()) << "KIT_BIN_DIR is not set";
        ASSERT_TRUE(fs::exists(bin_ / "anvil-cli")) << bin_ / "anvil-cli";
        // mkdtemp replaces the six X in the string itself, so afterwards the string holds the
        // created folder's path.
        std::string pattern = (fs::temp_directory_path() / "anvil-oracle-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        work_ = pattern;
        // command -v fails for a tool that is not on the PATH, so a missing tool stops the test
        // with a hint on how to install it.
        for (const char* tool : {"z80-unknown-coff-as", "z80-unknown-coff-objcopy",
                                 "z80-unknown-coff-objdump", "objcopy", "srec_cat"})
            ASSERT_EQ(RunShell(std::string("command -v ") + tool, work_ / "which.out", work_ / "which.err"),
                      0)
                << tool << " is missing: scripts/install-deps installs binutils-z80, binutils and srecord";
    }
    void TearDown() override {
        // The work folder is removed only when the test passed; a failing test keeps it and prints
        // its path, so listings and images can be inspected.
        if (!work_.empty() && !HasFailure())
            fs::remove_all(work_);
        else if (!work_.empty())
            std::cerr << "work files kept in " << work_ << '\n';
    }

    // Assembles with anvil-cli; returns its exit status and fills in its summary line.
    int Anvil(const std::string& name, const std::string& options, std::string& summary) {
        // anvil-cli's standard output goes to name.out and its standard error, which holds the
        // summary line, to name.err.
        const int rc = RunShell(Quote(bin_ / "anvil-cli") + " " + options + " " + Quote(work_ / name),
                                work_ / (name + ".out"), work_ / (name + ".err"));
        summary = ReadFile(work_ / (name + ".err"));
        return rc;
    }

    // bin_ holds anvil-cli and OpTable.def; work_ is this test's temporary folder.
    fs::path bin_, work_;
};

// ---------------------------------------------------------------------------------------------
// Every mnemonic against GNU as and objdump.

// Each case gets a slot of its own at a multiple of 8: the instruction, then the marker byte E5,
// so that a byte too few or too many moves the marker and shows up in the slot's bytes.
constexpr unsigned kSlot = 8;
// E5 is also the opcode of push h, which is why Check searches for the marker from the end of the
// slot rather than from its start.
constexpr unsigned char kMarker = 0xE5;

// Numbers in objdump's text and in ours, as decimal values: "0x0092", "146" and "92h" all become
// "146"; "$+k" becomes the target address of the slot at `address`.
std::string Normalise(std::string text, unsigned address) {
    // Lower case first, so hex digits and register names compare alike on both sides.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::regex kRelative(R"(\$([+-]\d+)?)");
    std::smatch m;
    // Only the first $ is replaced; the target is masked to 16 bits, so $-126 at address 0 becomes
    // 65410 and $+2 at address 16 becomes 18.
    if (std::regex_search(text, m, kRelative)) {
        const long target = long(address) + (m[1].matched ? std::stol(m[1].str()) : 0);
        text = m.prefix().str() + std::to_string(target & 0xFFFF) + m.suffix().str();
    }
    // Each whole number, decimal or 0x hex, is rewritten in decimal by stoul with base 0; the word
    // boundaries leave digits inside a name such as in0 or out0 untouched.
    static const std::regex kNumber(R"(\b(0x[0-9a-f]+|[0-9]+)\b)");
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), kNumber);
    // last marks the end of the previous match, so the text between numbers is copied as it
    // stands.
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        out += text.substr(last, std::size_t(it->position()) - last);
        out += std::to_string(std::stoul(it->str(), nullptr, 0));
        last = std::size_t(it->position() + it->length());
    }
    out += text.substr(last);
    return out;
}

struct Decoded {
    // Length is the number of bytes objdump shows for the instruction.
    unsigned Length = 0;
    std::string Text;
};

// objdump's decoding of a flat binary, by address.
std::map<unsigned, Decoded> Disassemble(const fs::path& work, const fs::path& binary,
                                        const std::string& machine) {
    std::map<unsigned, Decoded> lines;
    const fs::path out = work / (binary.filename().string() + ".dis");
    // -b binary reads the file as flat bytes from address 0, so objdump's addresses are the slot
    // addresses.
    const int rc = RunShell("z80-unknown-coff-objdump -D -b binary -m " + machine + " " + Quote(binary), out,
                            work / "objdump.err");
    EXPECT_EQ(rc, 0) << ReadFile(work / "objdump.err");
    std::istringstream in(ReadFile(out));
    std::string line;
    // A decoded line is the address, a colon and tab, hex byte pairs each followed by a blank,
    // then a tab and the instruction text; other lines are skipped.
    static const std::regex kDecoded(R"(^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t(.*)$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (!std::regex_match(line, m, kDecoded)) continue;
        // Each byte takes three characters, so the byte count is the size divided by 3, e.g. "dd
        // 21 34 12 " gives 4.
        lines[unsigned(std::stoul(m[1].str(), nullptr, 16))] = {unsigned(m[2].str().size() / 3), m[3].str()};
    }
    return lines;
}

std::string HexBytes(const std::string& bytes, std::size_t from, std::size_t count) {
    std::string s;
    char buf[4];
    // The loop stops at the end of the string, so a short image gives fewer pairs rather than
    // reading past it.
    for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) {
        // Four chars hold two digits, the blank and the terminating zero.
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(bytes[i]));
        s += buf;
    }
    return s;
}

class MnemonicOracle : public ToolTest {
  protected:
    // Assembles the cases with anvil-cli and with GNU as (in the given -march mode), compares the
    // slots byte for byte, and checks objdump's decoding (in the given -m mode) of Anvil's bytes.
    void Check(const std::vector<Case>& cases, const std::string& march, const std::string& machine) {
        std::string anvilSource, gnuSource;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // Each case starts at its own org, i*8, and is followed by the marker byte, in each
            // tool's spelling of the directives.
            anvilSource += " org " + std::to_string(i * kSlot) + "\n " + cases[i].Anvil + "\n db 0E5h\n";
            gnuSource += " .org " + std::to_string(i * kSlot) + "\n " + cases[i].Zilog + "\n .byte 0xe5\n";
        }
        anvilSource += " end\n";
        WriteFile(work_ / "cases.asm", anvilSource);
        WriteFile(work_ / "cases.s", gnuSource);

        std::string summary;
        // anvil-cli runs with --z180, writing the binary image and a listing into the work folder;
        // the listing path is shown on failure.
        const int rc =
            Anvil("cases.asm", "--z180 -b " + Quote(work_ / "anvil.bin") + " -l " + Quote(work_ / "cases.ls"),
                  summary);
        ASSERT_EQ(rc, 0) << summary << "listing: " << work_ / "cases.ls";
        // The summary begins with the error and warning counts, then ", lowest"; only the counts
        // are compared.
        EXPECT_EQ(summary.substr(0, summary.find(", lowest")), "0 errors, 0 warnings");

        ASSERT_EQ(RunShell("z80-unknown-coff-as -march=" + march + " -o " + Quote(work_ / "cases.o") + " " +
                               Quote(work_ / "cases.s"),
                           work_ / "as.out", work_ / "as.err"),
                  0)
            << ReadFile(work_ / "as.err");
        // Only the .text section is copied out as a flat binary, for a byte-by-byte comparison
        // with Anvil's image.
        ASSERT_EQ(RunShell("z80-unknown-coff-objcopy -O binary -j .text " + Quote(work_ / "cases.o") + " " +
                               Quote(work_ / "gnu.bin"),
                           work_ / "objcopy.out", work_ / "objcopy.err"),
                  0)
            << ReadFile(work_ / "objcopy.err");

        const std::string ours = ReadFile(work_ / "anvil.bin");
        const std::string theirs = ReadFile(work_ / "gnu.bin");
        // Equal length is required before slots are compared, so substr never reaches past the
        // shorter image.
        ASSERT_EQ(ours.size(), theirs.size()) << "the two images differ in length";
        const std::map<unsigned, Decoded> decoded = Disassemble(work_, work_ / "anvil.bin", machine);

        int failures = 0;
        // At most 20 failures are reported, so a broken table does not flood the output.
        for (std::size_t i = 0; i < cases.size() && failures < 20; ++i) {
            const unsigned at = unsigned(i * kSlot);
            const std::string a = ours.substr(at, kSlot), g = theirs.substr(at, kSlot);
            const std::size_t length = g.rfind(static_cast<char>(kMarker));  // only zeros follow it
            // On a byte difference the objdump check is skipped for that slot, since decoding
            // wrong bytes tells nothing more.
            if (a != g) {
                ++failures;
                ADD_FAILURE() << cases[i].Anvil << "  (Zilog: " << cases[i].Zilog
                              << ")\n  anvil-cli: " << HexBytes(a, 0, kSlot)
                              << "\n  GNU as:    " << HexBytes(g, 0, kSlot);
                continue;
            }
            const auto it = decoded.find(at);
            const std::string expected = Normalise(cases[i].Zilog, at);
            // objdump must start an instruction at the slot, decode exactly as many bytes as
            // precede the marker, and print the Zilog text, both sides normalised.
            if (it == decoded.end() || it->second.Length != length ||
                Normalise(it->second.Text, at) != expected) {
                ++failures;
                ADD_FAILURE() << cases[i].Anvil << " gives " << HexBytes(a, 0, length) << "; objdump reads "
                              << (it == decoded.end() ? "nothing here" : it->second.Text) << ", expected "
                              << cases[i].Zilog;
            }
        }
    }
};

TEST_F(MnemonicOracle, EveryMnemonicAssemblesToTheBytesOfItsZilogForm) {
    const std::vector<Case> cases = InstructionCases();
    // All slots must fit in the 64K address space, or the orgs would run past it.
    ASSERT_LT(cases.size() * kSlot, 65536u);
    // GNU as and objdump both run in Z180 mode, so the Z180 instructions are accepted and decoded.
    Check(cases, "z180", "z180");
}

TEST_F(MnemonicOracle, MemoryOperandOfInpAndOutpGivesTheUndocumentedZ80Forms) {
    // These forms need GNU as in its full Z80 mode, and objdump decoding as a plain Z80.
    Check(UndocumentedZ80Cases(), "z80+full", "z80");
}

// Every record mnemonic of the installed table is covered by the cases above.
TEST_F(MnemonicOracle, CasesCoverEveryMnemonicOfTheInstalledTable) {
    const std::string table = ReadFile(bin_ / "OpTable.def");
    ASSERT_FALSE(table.empty());
    std::map<std::string, int> covered;
    // Counts cases per mnemonic, taking the first word of the Anvil text in lower case.
    for (const auto& list : {InstructionCases(), UndocumentedZ80Cases()})
        for (const Case& c : list) {
            std::string m = c.Anvil.substr(0, c.Anvil.find(' '));
            for (char& ch : m) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            ++covered[m];
        }
    std::istringstream in(table);
    std::string line;
    int records = 0;
    while (std::getline(in, line)) {
        // The table's mnemonic is the text up to the first comma, looked up as it stands, neither
        // lower-cased nor unquoted.
        const std::string mnemonic = line.substr(0, line.find(','));
        // Empty and blank-only lines hold no record and are skipped.
        if (mnemonic.empty() || mnemonic.find_first_not_of(" \t\r") == std::string::npos) continue;
        ++records;
        EXPECT_GT(covered[mnemonic], 0) << "no case for " << mnemonic;
    }
    // A lower bound guards against a table that reads as almost nothing and so would check
    // nothing.
    EXPECT_GT(records, 150);
}

// ---------------------------------------------------------------------------------------------
// The record texts read back into the binary image.

struct Readback {
    std::string Name;       // the program under anvil/tests/oracle
    std::string LowestHex;  // its lowest address, as the summary line gives it
};

// gtest prints the parameter as its program name in test messages.
void PrintTo(const Readback& r, std::ostream* os) {
    *os << r.Name;
}

class RecordReadback : public ToolTest, public ::testing::WithParamInterface<Readback> {};

TEST_P(RecordReadback, IntelHexAndSRecordsGiveTheBinaryImageBack) {
    const Readback& p = GetParam();
    // KIT_SOURCE_DIR points at the source tree; without it the path is taken relative to the
    // working folder.
    const fs::path source = fs::path(EnvOr("KIT_SOURCE_DIR", "../..")) / "anvil/tests/oracle" / p.Name;
    ASSERT_TRUE(fs::exists(source)) << source;
    fs::copy_file(source, work_ / p.Name);
    std::string summary;
    ASSERT_EQ(Anvil(p.Name,
                    "--z80 -b " + Quote(work_ / "image.bin") + " -x " + Quote(work_ / "image.hex") + " -s " +
                        Quote(work_ / "image.mx"),
                    summary),
              0)
        << summary;
    // The summary must report the expected lowest address, which the srec_cat offset below relies
    // on.
    ASSERT_NE(summary.find("lowest " + p.LowestHex + ","), std::string::npos) << summary;
    const std::string image = ReadFile(work_ / "image.bin");
    ASSERT_FALSE(image.empty());
    // srec_cat places bytes at their record addresses, so shifting by minus the lowest address
    // makes its output start at the image's first byte, e.g. -0x8000 for low_entry.asm; objcopy's
    // binary output already starts at the lowest address.
    const std::string offset = "-0x" + p.LowestHex;

    struct Reader {
        std::string Label, Command;
    };
    const std::vector<Reader> readers = {
        {"objcopy -I ihex",
         "objcopy -I ihex -O binary " + Quote(work_ / "image.hex") + " " + Quote(work_ / "r1.bin")},
        {"objcopy -I srec",
         "objcopy -I srec -O binary " + Quote(work_ / "image.mx") + " " + Quote(work_ / "r2.bin")},
        {"srec_cat -intel", "srec_cat " + Quote(work_ / "image.hex") + " -intel -offset " + offset + " -o " +
                                Quote(work_ / "r3.bin") + " -binary"},
        {"srec_cat -motorola", "srec_cat " + Quote(work_ / "image.mx") + " -motorola -offset " + offset +
                                   " -o " + Quote(work_ / "r4.bin") + " -binary"},
    };
    // n counts the readers in order, so the list must keep r1 to r4 in the order of the commands
    // above.
    int n = 0;
    for (const Reader& r : readers) {
        const fs::path out = work_ / ("r" + std::to_string(++n) + ".bin");
        const int rc = RunShell(r.Command, work_ / "reader.out", work_ / "reader.err");
        EXPECT_EQ(rc, 0) << r.Label << ": " << ReadFile(work_ / "reader.err");
        // A reader that failed has no output to compare; its failure is already recorded.
        if (rc != 0) continue;
        const std::string back = ReadFile(out);
        EXPECT_EQ(back.size(), image.size()) << r.Label;
        EXPECT_TRUE(back == image) << r.Label << " reads other bytes than the binary image";
    }
}

// Each program is paired with the lowest address its summary must report.
INSTANTIATE_TEST_SUITE_P(Programs, RecordReadback,
                         ::testing::Values(Readback{"blocks.asm", "0104"}, Readback{"low_entry.asm", "8000"}),
                         [](const auto& testInfo) {
                             // The test name is the file name before its first dot, e.g. blocks.
                             std::string n = testInfo.param.Name.substr(0, testInfo.param.Name.find('.'));
                             return n;
                         });

}  // namespace
