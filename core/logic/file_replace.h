// Replacing a file's contents in one step, so that it never holds a part of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Writes `bytes` to a new file beside `path` and renames it over `path`, so
// that `path` holds either its old contents or all of the new ones, never a
// part; nothing is left behind on failure. A symbolic link's target is
// written; a file keeps its permission bits (a new one gets 0666 less the
// umask); something that is not a regular file (a device, a pipe) is written
// in place. Returns the reason on failure.
std::optional<std::string> replace_file(const std::string& path, std::string_view bytes);

}  // namespace velmora
