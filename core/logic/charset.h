// Turning a response body into UTF-8 text by the character set its Content-Type names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/logic/view_bound.h"

namespace velmora {

// The value of the "charset" parameter of a Content-Type header value (the
// name matched without regard to case, the value unquoted), or nullopt when
// there is none or it is empty.
std::optional<std::string> content_type_charset(std::string_view content_type);

// `bytes` in the character set `charset`, re-encoded as UTF-8. Each byte that
// cannot be decoded becomes one U+FFFD, as does a sequence cut off at the end.
// nullopt when the character set is unknown or its name is not a plain token.
// Throws ViewTooLarge (view_bound.h) as soon as the text passes `max_text` bytes.
std::optional<std::string> decode_charset(std::string_view bytes, std::string_view charset,
                                          std::size_t max_text = kUnboundedView);

// A response body as text: decoded by the character set that `content_type`
// names, and as UTF-8 with replacement when it names none or an unknown one.
// Bounded as decode_charset is.
std::string decode_body(std::string_view body, std::string_view content_type,
                        std::size_t max_text = kUnboundedView);

}  // namespace velmora
