// Replacing a file's contents in one step, so that it never holds a part of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Writes `bytes` to a new file beside `path` and renames it over `path`, so
// that `path` holds either its old contents or all of the new ones, never a
// part, and nothing is left behind on failure. A symbolic link's target is
// written. An existing file the user may not write is refused; a replaced one
// keeps its owner, group and permission bits (a new file gets 0666 less the
// umask). Written in place instead, as opening it for writing would do:
// something that is not a regular file (a device, a pipe), a file with more
// than one link, and a file whose folder takes no new file from the user or
// whose owner or group a new file cannot be given. Returns the reason on failure.
std::optional<std::string> replace_file(const std::string& path, std::string_view bytes);

}  // namespace velmora
