// A widget known by its Tk path name, with its widget command as methods.
#pragma once

#include <string>
#include <string_view>

#include "tk/interp.h"

namespace velmora::tk {

class Widget {
 public:
  Widget() = default;
  Widget(Interp& interp, std::string path) : m_interp(&interp), m_path(std::move(path)) {}

  const std::string& path() const { return m_path; }
  explicit operator bool() const { return m_interp != nullptr; }

  // The widget's own command: `path word...`.
  template <class... Words>
  Obj call(const Words&... words) const {
    return m_interp->call(m_path, words...);
  }
  template <class... Options>
  void configure(const Options&... options) const {
    call("configure", options...);
  }
  std::string cget(std::string_view option) const { return to_utf8(call("cget", option)); }

  // Geometry managers.
  template <class... Options>
  void pack(const Options&... options) const {
    m_interp->call("pack", m_path, options...);
  }
  template <class... Options>
  void place(const Options&... options) const {
    m_interp->call("place", m_path, options...);
  }

  // Binds `event` on this widget to a registered command (names only, no data).
  void bind(std::string_view event, const std::string& command) const {
    m_interp->call("bind", m_path, event, command);
  }

  // Whether the window still exists.
  bool exists() const { return m_interp && m_interp->to_bool(m_interp->call("winfo", "exists", m_path)); }

 private:
  Interp* m_interp = nullptr;
  std::string m_path;
};

// The path of a child called `name` of the window `parent`.
inline std::string child_path(const std::string& parent, std::string_view name) {
  return (parent == "." ? std::string(".") : parent + ".") + std::string(name);
}

// Creates a widget with `command` (e.g. "ttk::frame", "text") at `path`.
template <class... Options>
Widget create_widget(Interp& interp, std::string_view command, const std::string& path,
                     const Options&... options) {
  interp.call(command, path, options...);
  return Widget(interp, path);
}

}  // namespace velmora::tk
