// Wrapping of page text into lines of at most a given number of code points.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/logic/view_bound.h"

namespace velmora {

// Wraps one paragraph exactly as Python's textwrap.wrap(paragraph, width) does
// with every other setting at its default. The input is valid UTF-8. Throws
// std::invalid_argument when width is below 1, for which no wrapping exists.
std::vector<std::string> wrap_paragraph(std::string_view paragraph, int width);

// Wraps every line-feed separated paragraph on its own; a paragraph that gives
// no lines becomes one empty line. The lines are joined with "\n". Throws
// ViewTooLarge as soon as the lines weigh more than `max_view` (view_bound.h), and
// ExtractionStopped soon after `stop` is asked.
std::string format_text(std::string_view text, int width, std::size_t max_view = kUnboundedView,
                        std::stop_token stop = {});

}  // namespace velmora
