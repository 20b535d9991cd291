// The symbol table: 4,097 entries filled in order of first definition. A name keeps the value of its
// first definition; names beginning with ".." are redefinable local labels. Lookups go through a
// name index, which finds exactly the entry the linear search of the table would find.
#include "engine/mod_anvil.h"

namespace anvil {

namespace {
bool IsLocal(std::string_view name) {
    return name.size() >= 2 && name[0] == '.' && name[1] == '.';
}
}  // namespace

Value ModAnvil::LookupSymbol(std::string_view term) {
    const bool complement = !term.empty() && term[0] == '#';
    if (complement) term.remove_prefix(1);
    std::int32_t value;
    if (term == "$") {
        value = LineAddress;
    } else {
        const auto it = symbolIndex_.find(term);
        if (it == symbolIndex_.end()) return std::nullopt;
        SymbolRecord& entry = SymbolTable[static_cast<std::size_t>(it->second)];
        if (IsLocal(entry.Name) && entry.Pass != PassNumber) Report(Diag::InvalidForwardReference, term);
        value = entry.Value;
        entry.Referenced = true;
    }
    return complement ? ~value : value;
}

void ModAnvil::DefineSymbol(std::string_view name, Value value) {
    if (!value) return;  // entered in a later pass, once the value is known
    const auto it = symbolIndex_.find(name);
    if (it != symbolIndex_.end()) {
        SymbolRecord& entry = SymbolTable[static_cast<std::size_t>(it->second)];
        if (IsLocal(name)) {
            entry.Value = *value;
            entry.Pass = PassNumber;
        } else if (PassNumber == 0) {
            if (entry.Pass == 0) {
                Report(Diag::SymbolAlreadyDefined, name);
            } else {
                entry.Pass = 0;
            }
        }
        return;
    }
    if (symbolsUsed_ >= kSymbolTableSize) {
        Report(Diag::SymbolTableFull, name);
        return;
    }
    SymbolRecord& entry = SymbolTable[static_cast<std::size_t>(symbolsUsed_)];
    entry.Name = std::string(name);
    entry.Value = *value;
    entry.Pass = PassNumber;
    entry.Referenced = false;
    symbolIndex_.emplace(entry.Name, symbolsUsed_++);
    NewSymbolEntered = true;
}

}  // namespace anvil
