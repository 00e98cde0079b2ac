#pragma once

#include <cstdint>
#include <string_view>

// The X keysym of the key a UI Events code value names on a US layout, or 0 when the code
// has no key on X.
[[nodiscard]] std::uint32_t keysymForCode(std::string_view code);
