// Keeping count of a stage's weight against the view bound.
#include "core/logic/view_bound.h"

#include <algorithm>

#include "core/logic/extract.h"

namespace velmora {

void ViewBudget::charge(std::size_t bytes, std::size_t lines, std::size_t links) {
  // Weights past any page's size saturate rather than wrap around.
  constexpr std::size_t kMost = kUnboundedView / 4;
  const std::size_t weight = std::min(bytes, kMost) + std::min(lines, kMost / kLineWeight) * kLineWeight +
                             std::min(links, kMost / kLinkWeight) * kLinkWeight;
  if (weight > m_left) throw ViewTooLarge();
  m_left -= weight;
  // The token is shared with the thread that asks; looking at it every so often is enough.
  if (m_until_stop_check-- == 0) {
    m_until_stop_check = 1023;
    if (m_stop.stop_requested()) throw ExtractionStopped();
  }
}

}  // namespace velmora
