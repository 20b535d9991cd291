// The catalogue of the assembler's diagnostics: every message the engine reports, named once in
// `Diag`, with its severity and its text as the listing shows it in one table. Call sites report an
// id and the text that follows the message; the front ends decide how a report looks:
//
//   engine.Report(Diag::UndefinedSymbol, "loop");   // the listing: "-Undefined Symbol - loop" in red
//   DiagText(Diag::IndexRegister);                  // "z80 warning " (the listing's own spelling)
//   DiagWords(Diag::ValueNotResolved);              // "Terminal - Value must be Resolved NOW"
//
// The texts are the listing's, blanks and stars included: "Missing Label for " lists as
// "-Missing Label for  - equ", a Terminal message as "-  *** Terminal - ... ****  - org".
// `DiagWords` gives the words without that framing, for anvil-cli's "SOURCE:LINE: error: ..." lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace anvil {

enum class Severity : std::uint8_t { Error, Warning };

enum class Diag : std::uint8_t {
    // numbers and expressions
    NullOperand,
    UndefinedSymbol,
    ValueOutOfRange,
    SignedValueOutOfRange,
    BinaryTooLong,
    InvalidBinaryDigit,
    NumberBeyond32Bits,
    DivisionByZero,
    ResultBeyond32Bits,
    // symbols
    InvalidForwardReference,
    SymbolAlreadyDefined,
    SymbolTableFull,
    // directives
    MissingLabel,
    MissingOperand,
    MissingClosing,
    // instructions
    InvalidOperation,
    NoOperandsAllowed,
    BadRegister,
    RegisterNot8Bits,
    RegisterNot16Bits,
    OnlyBcOrDe,
    MemoryNotAllowed,
    MemoryToMemory,
    IndexNotAllowed,
    IndexPairNotAllowed,
    SpNotAllowed,
    BadRange,
    Z80Instruction,   // a Z80 mnemonic while the processor is the 8080
    Z180Instruction,  // a Z180 mnemonic while the processor is no Z180
    IndexRegister,    // ix, iy, x, y, (ix), (iy) while the processor is the 8080
    // the two that end the pass at once
    ValueNotResolved,
    AddressOutsideImage,
};

struct DiagInfo {
    Diag Id;
    Severity Level;
    std::string_view Text;  // as the listing shows it
};

// In the order of Diag (checked below): a report finds its entry by its id.
inline constexpr std::array kDiagnostics = {
    DiagInfo{Diag::NullOperand, Severity::Error, "Null operand"},
    DiagInfo{Diag::UndefinedSymbol, Severity::Error, "Undefined Symbol"},
    DiagInfo{Diag::ValueOutOfRange, Severity::Error, "Value out of Range"},
    DiagInfo{Diag::SignedValueOutOfRange, Severity::Error, "Signed Value out of Range"},
    DiagInfo{Diag::BinaryTooLong, Severity::Error, "Binary Number greater than 16 bits"},
    DiagInfo{Diag::InvalidBinaryDigit, Severity::Error, "Invalid digit in Binary Number"},
    DiagInfo{Diag::NumberBeyond32Bits, Severity::Error, "Number beyond 32 bits"},
    DiagInfo{Diag::DivisionByZero, Severity::Error, "Division by zero"},
    DiagInfo{Diag::ResultBeyond32Bits, Severity::Error, "Result beyond 32 bits"},
    DiagInfo{Diag::InvalidForwardReference, Severity::Error, "Invalid forward reference"},
    DiagInfo{Diag::SymbolAlreadyDefined, Severity::Error, "Symbol Already Defined"},
    DiagInfo{Diag::SymbolTableFull, Severity::Error, "Symbol Table is full"},
    DiagInfo{Diag::MissingLabel, Severity::Error, "Missing Label for "},
    DiagInfo{Diag::MissingOperand, Severity::Error, "Missing Operand "},
    DiagInfo{Diag::MissingClosing, Severity::Error, "Missing closing "},
    DiagInfo{Diag::InvalidOperation, Severity::Error, "Invalid Operation"},
    DiagInfo{Diag::NoOperandsAllowed, Severity::Error, "No Operands Allowed"},
    DiagInfo{Diag::BadRegister, Severity::Error, "Bad register"},
    DiagInfo{Diag::RegisterNot8Bits, Severity::Error, "Register NOT 8 bits"},
    DiagInfo{Diag::RegisterNot16Bits, Severity::Error, "Register NOT 16 bits"},
    DiagInfo{Diag::OnlyBcOrDe, Severity::Error, "Only bc or de allowed"},
    DiagInfo{Diag::MemoryNotAllowed, Severity::Error, "Memory Not Allowed "},
    DiagInfo{Diag::MemoryToMemory, Severity::Error, "Memory to Memory NOT allowed"},
    DiagInfo{Diag::IndexNotAllowed, Severity::Error, "ix or iy NOT allowed"},
    DiagInfo{Diag::IndexPairNotAllowed, Severity::Error, "Illegal use of "},
    DiagInfo{Diag::SpNotAllowed, Severity::Error, "sp NOT allowed"},
    DiagInfo{Diag::BadRange, Severity::Error, "Bad Range"},
    DiagInfo{Diag::Z80Instruction, Severity::Warning, "Z80 Warning"},
    DiagInfo{Diag::Z180Instruction, Severity::Warning, "Z180 Warning"},
    DiagInfo{Diag::IndexRegister, Severity::Warning, "z80 warning "},
    DiagInfo{Diag::ValueNotResolved, Severity::Error, "  *** Terminal - Value must be Resolved NOW **** "},
    DiagInfo{Diag::AddressOutsideImage, Severity::Error, "  *** Terminal - Address outside 0000-FFFF **** "},
};

static_assert(
    [] {
        for (std::size_t i = 0; i < kDiagnostics.size(); ++i)
            if (static_cast<std::size_t>(kDiagnostics[i].Id) != i) return false;
        return kDiagnostics.size() == static_cast<std::size_t>(Diag::AddressOutsideImage) + 1;
    }(),
    "kDiagnostics holds one entry per Diag, in the enumeration's order");

constexpr const DiagInfo& DiagEntry(Diag id) {
    return kDiagnostics[static_cast<std::size_t>(id)];
}
constexpr Severity DiagSeverity(Diag id) {
    return DiagEntry(id).Level;
}
constexpr std::string_view DiagText(Diag id) {
    return DiagEntry(id).Text;
}
// The text without the blanks and stars the listing puts around some messages.
constexpr std::string_view DiagWords(Diag id) {
    std::string_view words = DiagText(id);
    constexpr auto kFraming = [](char c) { return c == ' ' || c == '*'; };
    while (!words.empty() && kFraming(words.front())) words.remove_prefix(1);
    while (!words.empty() && kFraming(words.back())) words.remove_suffix(1);
    return words;
}

// One report of a listed pass, as the engine hands it to its front end (Hooks::Reported).
struct Diagnostic {
    Diag Id;
    std::string_view Text;        // what follows the message: the operand, term, register, value
    std::int32_t Line;            // the source line the statement stands on, from 1
    std::int16_t Pass;            // the pass that reported it: 1, 2, ... or 0, the final pass
    std::size_t ListingPosition;  // where its line "-MESSAGE - TEXT" starts in the listing
};

}  // namespace anvil
