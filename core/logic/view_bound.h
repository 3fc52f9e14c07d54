// The bound on what a page becomes after its download: the weight of its text, lines
// and links, which each stage (extraction, wrapping, the view plan) keeps count of.
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <stop_token>

namespace velmora {

// What the content view spends on a line and on a link run beyond their characters,
// in bytes of text that cost as much time to show (bench/display/view_bound_bench.cpp):
// a line is a node of Tk's text tree, a link run a tag of its own.
inline constexpr std::size_t kLineWeight = 256;
inline constexpr std::size_t kLinkWeight = 2048;

// No bound, for the stages run on their own.
inline constexpr std::size_t kUnboundedView = std::numeric_limits<std::size_t>::max();

// A stage's result would weigh more than the bound (FetchLimits::max_view).
struct ViewTooLarge : std::runtime_error {
  ViewTooLarge() : std::runtime_error("the page's text is too large to show") {}
};

// One stage's count against the bound, and its stop token: the stage charges what it
// adds as it goes, so that it gives up as soon as the bound is passed or a stop is
// asked for, never after the whole page. One thread.
class ViewBudget {
 public:
  explicit ViewBudget(std::size_t bound = kUnboundedView, std::stop_token stop = {})
      : m_left(bound), m_stop(std::move(stop)) {}

  // Throws ViewTooLarge once `bytes` of text in `lines` lines and `links` link runs
  // pass what is left, and ExtractionStopped (extract.h) soon after a stop is asked for.
  void charge(std::size_t bytes, std::size_t lines = 0, std::size_t links = 0);

 private:
  std::size_t m_left;
  std::stop_token m_stop;
  unsigned m_until_stop_check = 0;
};

}  // namespace velmora
