// Splits a page into the tokens its markup is read as: text, start and end tags,
// comments, document types, and script and style content.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// A start tag has at most this many characters of name; the rest is read as
// what follows the name.
inline constexpr std::size_t kMostNameLength = 100;

// One of the two attributes extraction reads, as written in its tag: quotes
// taken off, references not yet read.
struct TagAttribute {
  bool present = false;
  bool has_value = false;  // false for an attribute written without "="
  std::string_view value;
};

struct StartTag {
  std::string_view name;  // as written
  TagAttribute href;      // the first of each
  TagAttribute alt;
  bool self_closing = false;  // written "/>"
};

// What the tokenizer hands on, in document order, on the thread that runs it.
class HtmlTokenSink {
 public:
  virtual ~HtmlTokenSink() = default;

  // Text as written, references not yet read; one run of text may come in
  // several pieces, one after another. A "<" that starts no markup is text.
  virtual void text(std::string_view raw) = 0;
  virtual void start_tag(const StartTag& tag) = 0;
  // `name` as written, never empty.
  virtual void end_tag(std::string_view name) = 0;
  // A comment or a processing instruction: it ends a run of text.
  virtual void markup() = 0;
  // The content of the script or style element that the last start tag opened,
  // in pieces; it ends with an end tag, or with the page.
  virtual void raw_text(std::string_view content) = 0;
  // Inside script or style content, an end tag of another element (lower case)
  // ends the content only when it closes an element that is open.
  virtual bool closes_open_element(std::string_view name) = 0;
};

// Reads `html` from start to end, in time proportional to its length however
// its tags are written, and hands each token to `sink`. Tags are read the
// lenient way pages are written for: a start tag runs to ">" or "/>" outside
// quoted values, or to the end of the page; an end tag's name is followed by
// anything up to ">"; "</" before no name is read as nothing; a comment runs to
// "-->" or "--!>"; script and style content runs to "</script" or "</style" in
// any case. A document type is read and handed on as nothing. Returns early
// when `keep_going` says no, which it is asked every so many tokens.
template <class KeepGoing>
void tokenize_html(std::string_view html, HtmlTokenSink& sink, KeepGoing&& keep_going);

class HtmlTokenizer {
 public:
  HtmlTokenizer(std::string_view html, HtmlTokenSink& sink) : m_html(html), m_sink(sink) {}

  // Reads the next token or few; false once the page is read.
  bool step();

 private:
  enum class Mode : unsigned char { prolog, text, after_doctype, raw, done };

  unsigned char at(std::size_t i) const {
    return i < m_html.size() ? static_cast<unsigned char>(m_html[i]) : 0;
  }
  std::size_t skip_blanks(std::size_t i) const;
  std::size_t find_byte(std::size_t from, char c) const;
  std::string_view view(std::size_t i, std::size_t length) const {
    return i < m_html.size() ? m_html.substr(i, length) : std::string_view();
  }
  void text_until(std::size_t end);

  void prolog();
  void text_token();
  void raw_token();
  std::size_t comment(std::size_t at) const;
  std::size_t processing_instruction(std::size_t at) const;
  std::size_t document_type(std::size_t at) const;
  std::size_t end_tag(std::size_t at, std::string_view& name) const;
  std::size_t start_tag(std::size_t at);

  std::string_view m_html;
  HtmlTokenSink& m_sink;
  std::size_t m_pos = 0;
  Mode m_mode = Mode::prolog;
  std::string_view m_raw;  // "script" or "style" while in Mode::raw
};

template <class KeepGoing>
void tokenize_html(std::string_view html, HtmlTokenSink& sink, KeepGoing&& keep_going) {
  HtmlTokenizer tokenizer(html, sink);
  for (unsigned n = 0; tokenizer.step(); ++n)
    if (n % 256 == 0 && !keep_going()) return;
}

}  // namespace velmora
