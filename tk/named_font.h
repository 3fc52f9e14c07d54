// A named Tk font that several widgets share, so that one change of its size shows in all.
#pragma once

#include <string>
#include <string_view>

#include "tk/interp.h"

namespace velmora::tk {

// Creates the font; deletes it when the handle goes (Tk keeps it for widgets
// that still use it). Interface thread only.
class NamedFont {
 public:
  NamedFont(Interp& interp, std::string_view family, int size);
  ~NamedFont();
  NamedFont(const NamedFont&) = delete;
  NamedFont& operator=(const NamedFont&) = delete;

  const std::string& name() const { return m_name; }
  // The size it was given, in points.
  int size() const { return m_size; }
  void set_size(int size);

 private:
  Interp& m_interp;
  std::string m_name;
  int m_size;
};

}  // namespace velmora::tk
