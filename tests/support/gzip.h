// Hand-made gzip streams for tests: a small body that inflates to a large one, and blocks
// that inflate to nothing, without a compression library.
#pragma once

#include <cstddef>
#include <string>

namespace velmora::test {

// A complete gzip stream of `count` copies of `byte` (count >= 1), about count / 160
// bytes long, with a correct checksum.
std::string gzip_repeated(char byte, std::size_t count);

// The start of a gzip stream: its header and nothing else.
std::string gzip_header();

// A stored deflate block of no bytes that is not the last: after gzip_header, any number
// of them inflate to nothing, and the stream never ends.
std::string gzip_empty_block();

}  // namespace velmora::test
