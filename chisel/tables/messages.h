// The disassembler's messages in one catalogue: every fault of an input or page file and every
// warning of a run has an id, and one table gives each id its severity and its text, with places for
// the particulars of the case. The engine reports a `Message` (the id and the file, line or byte it
// is about); the front ends decide how it looks: chisel-cli prints the text behind "chisel-cli: ",
// the window puts an error in its error box, numbered by the id, and a warning in its status line.
//
//   chisel::Message m{chisel::MessageId::DumpFieldNotByte};
//   m.File = "prog.ddump";
//   m.Line = 3;
//   m.Field = 4;
//   m.Detail = "G1";
//   chisel::MessageText(m);   // prog.ddump, line 3: byte field 4 "G1" is not a hexadecimal byte ...
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace chisel {

enum class MessageId : std::uint8_t {
    FileUnreadable,      // an input or page file that cannot be read
    PageRecordShort,     // the last record of a page file lacks fields
    PageKeyNotByte,      // a page file's key that is no byte value 00 to FF
    BinaryAboveFFFF,     // a byte of a binary input that would lie above address FFFF
    DumpLineShort,       // a dump data line with fewer than seventeen fields
    DumpFieldNotByte,    // a dump byte field that is no hexadecimal byte
    DumpFieldAboveFFFF,  // a dump byte that would lie above address FFFF
    OperandTableFull,    // operand values met after the operand table was full
};

enum class Severity : std::uint8_t {
    Error,    // the run cannot start, or the input of a pass ends early
    Warning,  // the output is whole but lacks something
};

// The particulars of one message. Each text uses some of them, named in braces: {file}, {line},
// {byte}, {record}, {field}, {count}, {limit}, {detail}.
struct Message {
    MessageId Id = MessageId::FileUnreadable;
    std::string File{};      // the file it is about
    int Line = 0;            // line of a page file or dump
    std::int64_t Byte = 0;   // offset of a byte in a binary input
    int Record = 0;          // record of a page file
    int Field = 0;           // byte field of a dump line
    std::int64_t Count = 0;  // fields found, bytes not read, values not recorded
    std::int64_t Limit = 0;  // the size of the table that was full
    std::string Detail{};    // the system's reason, or a key or field as written
};

struct MessageInfo {
    MessageId Id;
    Severity Level;
    std::string_view Text;
};

// The catalogue, in the order of MessageId.
inline constexpr std::array<MessageInfo, 8> kMessages = {{
    {MessageId::FileUnreadable, Severity::Error, "{file}: cannot read: {detail}"},
    {MessageId::PageRecordShort, Severity::Error,
     "{file}: record {record} (line {line}) has {count} of its four fields"},
    {MessageId::PageKeyNotByte, Severity::Error,
     "{file}: record {record} (line {line}): key \"{detail}\" is not a byte value 00 to FF"},
    {MessageId::BinaryAboveFFFF, Severity::Error,
     "{file}: byte {byte} of the file would lie above address FFFF; the input ends before it "
     "({count} bytes not read)"},
    {MessageId::DumpLineShort, Severity::Error,
     "{file}, line {line}: a data line needs an address and sixteen byte fields, this one has "
     "{count} fields; the input ends here"},
    {MessageId::DumpFieldNotByte, Severity::Error,
     "{file}, line {line}: byte field {field} \"{detail}\" is not a hexadecimal byte 00 to FF; "
     "the input ends here"},
    {MessageId::DumpFieldAboveFFFF, Severity::Error,
     "{file}, line {line}: byte field {field} would lie above address FFFF; the input ends here"},
    {MessageId::OperandTableFull, Severity::Warning,
     "the table of {limit} operand values is full; {count} later values got no entry, so their symbols have "
     "no EQU line and no label"},
}};

Severity SeverityOf(MessageId id);

// The message's text: its catalogue text with the particulars in their places.
std::string MessageText(const Message& message);

}  // namespace chisel
