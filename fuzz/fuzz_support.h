// Shared pieces of the fuzz targets: the kit's data files, a check that stops the run with a
// message, and strict readers of the object texts that Anvil writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A property that must hold for every input: a broken one is reported like a crash.
#define FUZZ_CHECK(cond, what)                                                                      \
    do {                                                                                            \
        if (!(cond)) {                                                                              \
            std::fprintf(stderr, "property broken at %s:%d: %s\n  %s\n", __FILE__, __LINE__, #cond, \
                         std::string(what).c_str());                                                \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::abort();
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The source tree, for the opcode table and the page files (fixed at configure time).
inline std::string SourcePath(const std::string& relative) {
    return std::string(KIT_SOURCE_DIR) + "/" + relative;
}

// The bytes an object text puts into memory, in the order of its records (a later record wins).
struct Bytes {
    std::map<std::uint32_t, std::uint8_t> At;
    bool Ok = true;
    std::string Why;
};

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // the writers use upper-case digits only
}

inline std::vector<int> PairsOf(std::string_view digits) {
    std::vector<int> out;
    if (digits.size() % 2 != 0) return {};
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = HexDigit(digits[i]), lo = HexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out.push_back(hi * 16 + lo);
    }
    return out;
}

inline std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
    return lines;
}

// Intel HEX as Anvil writes it: ":" count address type data checksum, CR LF between records; the
// last record has count 00 and carries the entry address.
inline Bytes ReadIntelHexText(std::string_view text) {
    Bytes b;
    const auto lines = Lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const std::vector<int> p =
            line.size() >= 11 && line[0] == ':' ? PairsOf(line.substr(1)) : std::vector<int>{};
        if (p.size() < 5 || int(p.size()) != p[0] + 5 || p[3] != 0) {
            b.Ok = false;
            b.Why = "malformed Intel HEX record " + std::string(line);
            return b;
        }
        int sum = 0;
        for (int v : p) sum += v;
        if (sum % 256 != 0) {
            b.Ok = false;
            b.Why = "checksum of " + std::string(line);
            return b;
        }
        if (n + 1 == lines.size()) {
            if (p[0] != 0) b.Ok = false, b.Why = "no end record: " + std::string(line);
            break;
        }
        const std::uint32_t address = std::uint32_t(p[1] * 256 + p[2]);
        for (int i = 0; i < p[0]; ++i) b.At[address + std::uint32_t(i)] = std::uint8_t(p[4 + std::size_t(i)]);
    }
    return b;
}

// Motorola S-records as Anvil writes them: S1 records, then one S9 with the entry address.
inline Bytes ReadSRecordText(std::string_view text) {
    Bytes b;
    const auto lines = Lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const bool last = n + 1 == lines.size();
        const std::vector<int> p = line.size() >= 10 && line.substr(0, 2) == (last ? "S9" : "S1")
                                       ? PairsOf(line.substr(2))
                                       : std::vector<int>{};
        if (p.size() < 4 || int(p.size()) != p[0] + 1) {
            b.Ok = false;
            b.Why = "malformed S-record " + std::string(line);
            return b;
        }
        int sum = 0;
        for (int v : p) sum += v;
        if (sum % 256 != 255) {
            b.Ok = false;
            b.Why = "checksum of " + std::string(line);
            return b;
        }
        if (last) break;
        const std::uint32_t address = std::uint32_t(p[1] * 256 + p[2]);
        for (std::size_t i = 3; i + 1 < p.size(); ++i)
            b.At[address + std::uint32_t(i - 3)] = std::uint8_t(p[i]);
    }
    return b;
}

inline std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

}  // namespace fuzz
