// A named Tk font.
#include "tk/named_font.h"

namespace velmora::tk {

NamedFont::NamedFont(Interp& interp, std::string_view family, int size)
    : m_interp(interp), m_name(interp.unique_name("font")), m_size(size) {
  m_interp.call("font", "create", m_name, "-family", family, "-size", size);
}

NamedFont::~NamedFont() {
  try {
    m_interp.call("font", "delete", m_name);
  } catch (const TclError&) {
    // Already gone with the interpreter's fonts; nothing is left to release.
  }
}

void NamedFont::set_size(int size) {
  m_interp.call("font", "configure", m_name, "-size", size);
  m_size = size;
}

}  // namespace velmora::tk
