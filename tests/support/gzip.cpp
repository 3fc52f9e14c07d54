// Deflate with the fixed Huffman code: one literal, then back references of the longest
// length to the byte before, which is all a run of one byte needs.
#include "tests/support/gzip.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace velmora::test {
namespace {

// Deflate packs bits from the least significant end of each byte.
class BitWriter {
 public:
  void bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) put((value >> i) & 1u);
  }
  // Huffman codes go most significant bit first.
  void code(std::uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) put((value >> i) & 1u);
  }
  std::string finish() {
    if (m_used != 0) m_out += static_cast<char>(m_byte);
    return m_out;
  }

 private:
  void put(std::uint32_t bit) {
    m_byte = static_cast<std::uint8_t>(m_byte | (bit << m_used));
    if (++m_used == 8) {
      m_out += static_cast<char>(m_byte);
      m_byte = 0;
      m_used = 0;
    }
  }
  std::string m_out;
  std::uint8_t m_byte = 0;
  int m_used = 0;
};

void literal(BitWriter& out, unsigned char byte) {
  if (byte < 144) {
    out.code(0x30u + byte, 8);
  } else {
    out.code(0x190u + (byte - 144u), 9);
  }
}

std::uint32_t crc32_of_run(unsigned char byte, std::size_t count) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) crc = table[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void append_le32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFFu);
}

}  // namespace

std::string gzip_header() { return std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10); }

std::string gzip_empty_block() { return std::string("\x00\x00\x00\xff\xff", 5); }

std::string gzip_repeated(char byte, std::size_t count) {
  if (count == 0) throw std::invalid_argument("gzip_repeated needs at least one byte");
  const auto value = static_cast<unsigned char>(byte);
  BitWriter deflate;
  deflate.bits(1, 1);  // the last block
  deflate.bits(1, 2);  // fixed Huffman code
  literal(deflate, value);
  std::size_t left = count - 1;
  for (; left >= 258; left -= 258) {
    deflate.code(0xC5, 8);  // length 258 (symbol 285)
    deflate.code(0, 5);     // distance 1
  }
  for (; left > 0; --left) literal(deflate, value);
  deflate.code(0, 7);  // end of block (symbol 256)
  std::string out = gzip_header() + deflate.finish();
  append_le32(out, crc32_of_run(value, count));
  append_le32(out, static_cast<std::uint32_t>(count));
  return out;
}

}  // namespace velmora::test
