// The message catalogue's texts with their particulars (see messages.h).
#include "messages.h"

#include <algorithm>

namespace chisel {

namespace {

const MessageInfo& InfoOf(MessageId id) {
    return kMessages[static_cast<std::size_t>(id)];
}

// The particular named `name`, as text; false for a name no message uses.
bool Particular(const Message& m, std::string_view name, std::string& out) {
    if (name == "file") {
        out += m.File;
    } else if (name == "detail") {
        out += m.Detail;
    } else if (name == "line") {
        out += std::to_string(m.Line);
    } else if (name == "byte") {
        out += std::to_string(m.Byte);
    } else if (name == "record") {
        out += std::to_string(m.Record);
    } else if (name == "field") {
        out += std::to_string(m.Field);
    } else if (name == "count") {
        out += std::to_string(m.Count);
    } else if (name == "limit") {
        out += std::to_string(m.Limit);
    } else {
        return false;
    }
    return true;
}

// Every entry stands at its id's place, so that a lookup is an index.
constexpr bool InIdOrder() {
    for (std::size_t i = 0; i < kMessages.size(); ++i)
        if (static_cast<std::size_t>(kMessages[i].Id) != i) return false;
    return true;
}
static_assert(InIdOrder(), "kMessages lists the ids in their order");

}  // namespace

Severity SeverityOf(MessageId id) {
    return InfoOf(id).Level;
}

std::string MessageText(const Message& message) {
    const std::string_view text = InfoOf(message.Id).Text;
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) break;
        out += text.substr(at, open - at);
        const std::string_view name = text.substr(open + 1, close - open - 1);
        if (!Particular(message, name, out)) out += text.substr(open, close - open + 1);
        at = close + 1;
    }
    out += text.substr(std::min(at, text.size()));
    return out;
}

}  // namespace chisel
