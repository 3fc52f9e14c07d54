// The (link text, absolute address) pairs that extraction finds and rendering uses.
#pragma once

#include <string>
#include <vector>

namespace velmora {

struct LinkPair {
  std::string text;
  std::string url;
  bool operator==(const LinkPair&) const = default;
};

using LinkData = std::vector<LinkPair>;

}  // namespace velmora
