// How the characters and references of a page's text and attribute values are
// read: the one reading the browser gives pages, whatever HTML reader follows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Appends the text html[begin, end) as read, in UTF-8: numeric references name their
// code points, 128..159 their windows-1252 characters, and 0, surrogates and
// values beyond U+10FFFF give U+FFFD; named references of HTML 4 are read with
// their ";", and the ones HTML also reads without it (&nbsp, &amp, &copy ...)
// or only in upper case (&AMP;) where no letter, digit, ".", "-" follows; other
// references stay as written, "&#" before no digit is dropped. NUL gives U+FFFD;
// characters no text may hold (controls other than tab, line feed and carriage
// return, U+FFFE, U+FFFF) are dropped. `html` is valid UTF-8, and a reference
// may look past `end` to see what follows it.
void append_text(std::string_view html, std::size_t begin, std::size_t end, std::string& out);

// Appends an attribute value, written in its tag as `value`, a part of `html`,
// read the way attribute values are: references as in text, every character
// kept, and the value ends at a numeric reference that names no character. It
// is appended as the content of a double-quoted value that any HTML reader
// reads back as exactly those characters: "&", "<", ">", '"', a carriage
// return and U+FEFF are written as references.
void append_attribute_value(std::string_view html, std::string_view value, std::string& out);

}  // namespace velmora
