// Text written in blocks and then taken as one string of exactly its size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Growing it never copies what is already written, so it never holds its
// text twice, and take() allocates the finished string once at its exact
// size, freeing each block as soon as it is copied. One thread at a time.
class BlockText {
 public:
  void append(std::string_view s) {
    while (!s.empty()) {
      if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) add_block();
      std::string& block = m_blocks.back();
      const std::size_t n = std::min(s.size(), block.capacity() - block.size());
      block.append(s.substr(0, n));
      s.remove_prefix(n);
    }
  }
  void append(char c) { append(std::string_view(&c, 1)); }
  bool empty() const { return m_blocks.empty(); }

  // Leaves this empty.
  std::string take() {
    std::size_t total = 0;
    for (const std::string& block : m_blocks) total += block.size();
    std::string out;
    out.reserve(total);
    for (std::string& block : m_blocks) {
      out += block;
      std::string().swap(block);
    }
    m_blocks.clear();
    m_next_block = kFirstBlock;
    return out;
  }

 private:
  static constexpr std::size_t kFirstBlock = 4096;
  static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

  void add_block() {
    std::string block;
    block.reserve(m_next_block);
    m_next_block = std::min(m_next_block * 2, kLargestBlock);
    m_blocks.push_back(std::move(block));
  }

  std::vector<std::string> m_blocks;
  std::size_t m_next_block = kFirstBlock;
};

}  // namespace velmora
