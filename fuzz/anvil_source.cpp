// Anvil source text with the kit's opcode table: the assembly ends, stays inside the 64 KB image,
// and its binary image and object texts agree.
#include <cstddef>
#include <cstdint>

#include "anvil_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return -1;  // keeps each run short; longer sources find nothing new
    static const std::string kOpTable = fuzz::ReadFile(fuzz::SourcePath("anvil/OpTable.def"));
    fuzz::Assembly a(kOpTable, std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(a.Result.Status == anvil::RunStatus::Assembled, a.Result.Message);
    fuzz::CheckObjectTexts(a);
    return 0;
}
