// Any text: parsing never crashes, and an accepted accelerator's canonical text parses
// back to the same accelerator.
#include "shell/shortcuts/accelerator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const AcceleratorParse parsed = parseAccelerator(text);
    if (const auto *accelerator = std::get_if<Accelerator>(&parsed)) {
        const AcceleratorParse again = parseAccelerator(accelerator->text());
        const auto *same = std::get_if<Accelerator>(&again);
        if (!same || !(*same == *accelerator))
            std::abort();
    } else if (std::get<AcceleratorError>(parsed).message.empty()) {
        std::abort();
    }
    return 0;
}
