// Instruction matching and encoding: the mnemonic's opcode record says how the operand field is read
// and how the bytes are built from its opcode, its optional prefix byte and the operands.
#include <array>

#include "engine/hex_text.h"
#include "engine/mod_anvil.h"

namespace anvil {

namespace {

// Removes only the blank character from both ends; tabs and other whitespace stay part of the
// text.
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Pieces 0 and 1 of the operand field split at its commas; further pieces are ignored.
std::pair<std::string_view, std::string_view> SplitOperands(std::string_view field) {
    const std::size_t comma = field.find(',');
    if (comma == std::string_view::npos) return {TrimSpaces(field), {}};
    // Each piece is trimmed on its own, so " a , b " gives "a" and "b"; with no comma the whole
    // field is piece 0 and piece 1 is empty.
    const std::size_t next = field.find(',', comma + 1);
    return {TrimSpaces(field.substr(0, comma)),
            TrimSpaces(field.substr(comma + 1, next == std::string_view::npos ? next : next - comma - 1))};
}

}  // namespace

// Finds the operand in RegTable by its PackLower key and returns the row's code and index prefix.
// An index memory form such as "5(ix)" also gets its displacement from the text before the
// parenthesis, evaluated as a signed 8-bit value. A name not in the table is reported as a bad
// register and returns a Register with no Code, which the encoder's code() treats as 0.
ModAnvil::Register ModAnvil::ParseRegister(std::string_view text, Need need) {
    Register reg;
    std::string_view name = text;
    std::string_view shown = text;
    // Lowered only when a parenthesis is present, because the find below is case sensitive while
    // PackLower lowers plain names by itself; the lowered copy has the same length, so positions
    // found in it also index text.
    if (text.find('(') != std::string_view::npos) name = LowerAscii(text, lowerBuffer_);
    for (const char* index : {"(ix)", "(iy)"}) {
        // Fewer than four characters cannot hold "(ix)" or "(iy)".
        if (name.size() < 4) break;
        const std::size_t at = name.find(index);
        if (at == std::string::npos) continue;
        reg.Displacement = EvalExpr(text.substr(0, at), 8, Mode::Signed);
        reg.HasDisplacement = true;
        // After a match the name becomes exactly "(ix)" or "(iy)", so the table lookup sees the
        // index form without its displacement, and the later loop round finds nothing.
        name = shown = index;
        UsedIndexReg = true;
        if (!Z80Enabled) Report(Diag::IndexRegister, index);
    }
    // Any of these four names sets UsedIndexReg, which ListLine reads to colour the line, and
    // warns unless Z80 is enabled.
    const std::uint64_t packed = PackLower(name);
    if (packed == PackLower("ix") || packed == PackLower("iy") || packed == PackLower("x") ||
        packed == PackLower("y")) {
        if (!Z80Enabled) Report(Diag::IndexRegister, text);
        UsedIndexReg = true;
    }
    // Keys of the 22 table rows, packed once on the first call and shared by every later call.
    static const auto kRowKeys = [] {
        std::array<std::uint64_t, 22> keys{};
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = PackLower(RegTable[i].Name);
        return keys;
    }();
    const std::uint64_t key = packed;
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) {
        // A key of 0, from an empty name or one over seven characters, is never matched.
        if (key == 0 || kRowKeys[i] != key) continue;
        const RegRecord& row = RegTable[i];
        reg.Code = row.Code;
        reg.Prefix = row.Prefix;
        reg.StackPointer = key == PackLower("sp");
        // Rows of size 3 pass either check; a wrong size is reported, but the register is still
        // returned with its code.
        if (need == Need::Bits8) {
            if (row.Size != 1 && row.Size != 3) Report(Diag::RegisterNot8Bits, shown);
        } else {
            if (row.Size != 2 && row.Size != 3) Report(Diag::RegisterNot16Bits, shown);
            // Where a PairBcDe is needed, only the codes 0 and 2 are accepted.
            if (need == Need::PairBcDe && row.Code != 0 && row.Code != 2) Report(Diag::OnlyBcOrDe, shown);
        }
        return reg;
    }
    Report(Diag::BadRegister, shown);
    return reg;
}

// Keeps the low eight bits as two's complement: -2 becomes 0xFE, while 200 is reported as out of
// range and still becomes 0xC8.
std::uint8_t ModAnvil::RelativeByte(std::int64_t distance) {
    if (distance < -128 || distance > 127) Report(Diag::BadRange, std::to_string(distance));
    return static_cast<std::uint8_t>(distance & 0xFF);
}

// Encodes one instruction statement through Emit, which stores each byte and appends its hex text
// to hex. The record's Kind picks how the operand field is parsed and in which order the bytes go.
// The record's own prefix byte always comes just before the opcode byte, with an index register's
// prefix, when emitted, ahead of it. An empty or unknown mnemonic produces no bytes and no report
// here.
void ModAnvil::InstructionPath(const Statement& st, std::uint64_t mnemonicKey, std::string& hex) {
    // Cleared first so that ListLine colours this line as an instruction rather than a directive,
    // even when no bytes follow.
    DirectiveLine = false;
    if (st.Mnemonic.empty()) return;
    const int index = LookupMnemonic(st.Mnemonic, mnemonicKey);
    if (index < 0) return;
    const OpRecord& rec = OpTable[static_cast<std::size_t>(index)];
    // The family warnings are only reports; the instruction is still encoded.
    if (rec.Family == CpuFamily::Z80 && !Z80Enabled) Report(Diag::Z80Instruction, st.Mnemonic);
    if (rec.Family == CpuFamily::Z180 && !Z180Enabled) Report(Diag::Z180Instruction, st.Mnemonic);
    // The Z180's own instructions take no index register.
    const bool z180 = rec.Family == CpuFamily::Z180;

    const std::string_view field = st.Operands;
    const auto [first, second] = SplitOperands(field);
    const int op = rec.Opcode;
    auto prefix = [&] {
        if (rec.Prefix) Emit(hex, *rec.Prefix);
    };
    auto indexPrefix = [&](const Register& r) {
        if (r.Prefix) Emit(hex, r.Prefix);
    };
    // The displacement goes with the index prefix; without one written it is 0.
    auto displacement = [&](const Register& r) {
        if (r.Prefix) Emit(hex, r.Displacement.value_or(0));
    };
    auto code = [](const Register& r) -> int { return r.Code.value_or(0); };
    // Puts a register code into bits 3 to 5: code 3 gives 3 * 8 = 0x18.
    auto bits345 = [&](const Register& r) { return (code(r) * 8) & 0x38; };

    switch (rec.Kind) {
        case OperandKind::Blank:
            if (!field.empty()) Report(Diag::NoOperandsAllowed, field);
            prefix();
            Emit(hex, op);
            break;
        case OperandKind::Data:
        case OperandKind::Port: {
            const Value n = EvalExpr(field, 8);
            prefix();
            Emit(hex, op);
            // The operand byte follows the opcode, and a blank is then added to the hex text.
            Emit(hex, n);
            hex += ' ';
            break;
        }
        case OperandKind::RegOrMemS: {
            const Register r = ParseRegister(field, Need::Bits8);
            indexPrefix(r);
            prefix();
            // The register code goes into bits 0 to 2, with the displacement after the opcode; the
            // two shapes below put the displacement before the final opcode byte instead.
            Emit(hex, op | (code(r) & 7));
            displacement(r);
            break;
        }
        case OperandKind::RegOrMemSRev: {
            const Register r = ParseRegister(field, Need::Bits8);
            indexPrefix(r);
            prefix();
            displacement(r);
            Emit(hex, op | (code(r) & 7));
            break;
        }
        case OperandKind::NumberRegOrMemS: {
            const Value b = EvalExpr(first, 3);
            const Register r = ParseRegister(second, Need::Bits8);
            indexPrefix(r);
            prefix();
            displacement(r);
            // The bit number goes into bits 3 to 5 and the register into bits 0 to 2: op 0x40, bit
            // 3 and code 7 give 0x40 | 0x18 | 7 = 0x5F.
            Emit(hex, op | ((b.value_or(0) & 7) << 3) | (code(r) & 7));
            break;
        }
        case OperandKind::RegOrMemD: {
            const Register r = ParseRegister(field, Need::Bits8);
            // An index operand is reported for records marked NoIndexOperand and for every Z180
            // instruction, but it is still encoded after the report.
            if (r.Prefix && (rec.NoIndexOperand || z180)) Report(Diag::IndexNotAllowed, field);
            indexPrefix(r);
            prefix();
            Emit(hex, op | bits345(r));
            displacement(r);
            break;
        }
        case OperandKind::RegS:
        case OperandKind::RegD: {
            const Register r = ParseRegister(field, Need::Bits8);
            // Code 6 is the memory operand, which these register-only shapes report; the byte is
            // still built with it.
            if (code(r) == 6) Report(Diag::MemoryNotAllowed, field);
            prefix();
            Emit(hex, op | (rec.Kind == OperandKind::RegS ? code(r) & 7 : bits345(r)));
            break;
        }
        case OperandKind::Label:
        case OperandKind::Address: {
            const Value a = EvalExpr(field, 16);
            prefix();
            Emit(hex, op);
            Emit(hex, a, 16);
            hex += ' ';
            break;
        }
        case OperandKind::Disp: {
            const Value t = EvalExpr(field, 16);
            prefix();
            Emit(hex, op);
            // An undefined target (a forward reference of an early pass) is encoded as 0.
            Emit(hex, t ? Value(RelativeByte(std::int64_t(*t) - (std::int64_t(LineAddress) + 2))) : Value(0));
            break;
        }
        case OperandKind::Rp1: {
            const Register r = ParseRegister(field, Need::PairBcDe);
            // Only bit 4 is kept: code 0 gives 0x00 and code 2 gives 0x10.
            Emit(hex, op | ((code(r) * 8) & 0x10));
            break;
        }
        case OperandKind::Rp2: {
            const Register r = ParseRegister(field, Need::Bits16);
            // ix and iy stand for hl in the 8080's pair instructions only.
            bool withIndex = r.Prefix != 0;
            // On other families the prefix is dropped after the report, so the pair is encoded as
            // if no index register had been written.
            if (withIndex && rec.Family != CpuFamily::I8080) {
                Report(Diag::IndexPairNotAllowed, field);
                withIndex = false;
            }
            if (rec.NoStackPointer && r.StackPointer) Report(Diag::SpNotAllowed, field);
            if (withIndex) Emit(hex, r.Prefix);
            prefix();
            // The pair code goes into bits 4 and 5: code 4 gives 0x20 and code 6 gives 0x30.
            Emit(hex, op | ((code(r) * 8) & 0x30));
            break;
        }
        case OperandKind::RpData16: {
            // The 16-bit value is evaluated before the pair register, so its reports come first;
            // its two bytes follow the opcode.
            const Value v = EvalExpr(second, 16);
            const Register r = ParseRegister(first, Need::Bits16);
            indexPrefix(r);
            prefix();
            Emit(hex, op | ((code(r) * 8) & 0x30));
            Emit(hex, v, 16);
            break;
        }
        case OperandKind::MemRegMem: {
            const Register s = ParseRegister(second, Need::Bits8);
            const Register t = ParseRegister(first, Need::Bits8);
            // Two code-6 operands are reported, but the instruction is still encoded.
            if (s.Code == 6 && t.Code == 6) Report(Diag::MemoryToMemory, field);
            indexPrefix(s);
            indexPrefix(t);
            prefix();
            // The destination, which is the first operand, goes into bits 3 to 5 and the source
            // into bits 0 to 2; prefixes and displacements are emitted source first, then
            // destination.
            Emit(hex, op | bits345(t) | (code(s) & 7));
            displacement(s);
            displacement(t);
            break;
        }
        case OperandKind::Number: {
            // Width 3 skips EvalExpr's range check and only the low three bits are used, so 9
            // encodes as 1.
            const Value b = EvalExpr(field, 3);
            prefix();
            Emit(hex, op | ((b.value_or(0) & 7) << 3));
            break;
        }
        case OperandKind::RegOrMemData:
        case OperandKind::RegPort:
        case OperandKind::PortReg: {
            // Register and value (regormemdata, regport) or port and register (portreg); the value is
            // evaluated first either way, and goes last.
            const bool portFirst = rec.Kind == OperandKind::PortReg;
            const Value v = EvalExpr(portFirst ? first : second, 8);
            const Register r = ParseRegister(portFirst ? second : first, Need::Bits8);
            if (r.Prefix && z180) Report(Diag::IndexNotAllowed, field);
            indexPrefix(r);
            prefix();
            Emit(hex, op | bits345(r));
            displacement(r);
            Emit(hex, v);
            break;
        }
        default:
            break;  // shapes that assemble to no bytes
    }
}

}  // namespace anvil
