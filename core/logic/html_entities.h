// The named character references of HTML 4, the ones pages are read with.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmora {

// The code point that "&name;" names, or 0 for a name HTML 4 does not define.
// Names are case-sensitive, as HTML's are.
std::uint32_t html4_entity(std::string_view name);

}  // namespace velmora
