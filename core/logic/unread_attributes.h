// Finds the attributes extraction never reads, reading the page token by token as
// libxml2's HTML reader does, so that they can be blanked before libxml2 reads them.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace velmora {

// A start tag with more named attributes than this is crowded. libxml2 compares
// each attribute's name with every one before it in the tag, and reports nothing
// meanwhile: a thousand cost milliseconds, a million would cost hours.
inline constexpr std::size_t k_most_tag_attributes = 1000;

// Walks a page as libxml2 2.9.14's HTML reader tokenizes it (comments,
// processing instructions, document types, end tags, quoted attribute values,
// script and style content) and calls blank(begin, end) for the byte ranges to
// blank in start tags: all that lies between a tag's name and its end but its
// first "href" and its first "alt" attribute, the only ones extraction reads.
// Blanks between attributes read as nothing, so a blanked tag reads as the same
// element with those two attributes. Scope::every_tag blanks them in every start
// tag, which also spares libxml2 copying each value; Scope::crowded_tags only in
// crowded ones, for a reader whose tokenizer may differ from the one followed.
//
// The text alone does not settle one thing: whether an end tag inside script or
// style content that names another element ends that content, which it does
// only when that element is open. The walk then waits until the reader has read
// past that end tag and can say. One thread at a time; `html` must outlive this.
class UnreadAttributes {
 public:
  using Blank = std::function<void(std::size_t begin, std::size_t end)>;
  enum class Scope : unsigned char { every_tag, crowded_tags };

  // What the browser reads pages with: every_tag where libxml2 is the 2.9.14
  // whose tokenizer the walk follows, crowded_tags with any other.
  static Scope product_scope();

  UnreadAttributes(std::string_view html, Scope scope, Blank blank);

  // Walks on to the end of the page or to the next end tag it cannot settle.
  void advance();

  // Whether the walk waits for the reader to settle an end tag.
  bool waiting() const { return m_mode == Mode::waiting; }
  // While waiting: where the unsettled end tag ends, and the element ("script"
  // or "style") whose content it stands in.
  std::size_t resume_from() const { return m_pos; }
  std::string_view raw_element() const { return m_raw; }

  // The reader has read up to resume_from() or beyond; `content_goes_on` tells
  // whether the script or style content is still open. Walks on.
  void resume(bool content_goes_on);

 private:
  enum class Mode : unsigned char { prolog, text, after_doctype, raw, waiting, done };

  unsigned char at(std::size_t i) const {
    return i < m_html.size() ? static_cast<unsigned char>(m_html[i]) : 0;
  }
  std::size_t skip_blanks(std::size_t i) const;
  std::size_t find_byte(std::size_t from, char c) const;
  std::size_t xml_name_end(std::size_t i) const;
  std::string_view view(std::size_t i, std::size_t length) const {
    return i < m_html.size() ? m_html.substr(i, length) : std::string_view();
  }

  void prolog();
  void text_token();
  void raw_token();
  std::size_t comment(std::size_t at) const;
  std::size_t processing_instruction(std::size_t at) const;
  std::size_t document_type(std::size_t at) const;
  std::size_t end_tag(std::size_t at, std::string_view& name) const;
  std::size_t start_tag(std::size_t at);

  std::string_view m_html;
  Scope m_scope;
  Blank m_blank;
  std::size_t m_pos = 0;
  Mode m_mode = Mode::prolog;
  std::string_view m_raw;  // "script" or "style" while in Mode::raw or Mode::waiting
};

}  // namespace velmora
