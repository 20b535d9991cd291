// OpTable.def itself: any table either loads or is refused with a message, and a program using every
// kind of operand then assembles into an image that its object texts describe.
#include <cstddef>
#include <cstdint>

#include "anvil_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return -1;
    static const std::string kProgram =
        fuzz::ReadFile(fuzz::SourcePath("fuzz/corpus/anvil_source/every_kind.asm"));
    fuzz::Assembly a(std::string(reinterpret_cast<const char*>(data), size), kProgram);
    if (a.Result.Status == anvil::RunStatus::NoOpTable) {
        FUZZ_CHECK(!a.Result.Message.empty(), "a refused table without a message");
        return 0;
    }
    FUZZ_CHECK(a.Result.Status == anvil::RunStatus::Assembled, a.Result.Message);
    fuzz::CheckObjectTexts(a);
    return 0;
}
