// Owning handles to Tcl values and the conversions between them and UTF-8 strings.
#pragma once

#include <tcl.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::tk {

// An error reported by Tcl or Tk; what() is the interpreter's result text.
struct TclError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Holds one reference to a Tcl_Obj for as long as it lives.
class Obj {
 public:
  Obj() = default;
  explicit Obj(Tcl_Obj* obj) : m_obj(obj) {
    if (m_obj) Tcl_IncrRefCount(m_obj);
  }
  Obj(const Obj& other) : Obj(other.m_obj) {}
  Obj(Obj&& other) noexcept : m_obj(std::exchange(other.m_obj, nullptr)) {}
  Obj& operator=(Obj other) noexcept {
    std::swap(m_obj, other.m_obj);
    return *this;
  }
  ~Obj() {
    if (m_obj) Tcl_DecrRefCount(m_obj);
  }

  Tcl_Obj* get() const { return m_obj; }
  explicit operator bool() const { return m_obj != nullptr; }

 private:
  Tcl_Obj* m_obj = nullptr;
};

// The one conversion from UTF-8 into Tcl's internal form and back. It keeps NUL
// characters and characters outside the BMP (which Tcl 8.6 stores as surrogate
// pairs) intact in both directions.
Obj to_obj(std::string_view utf8);
std::string to_utf8(Tcl_Obj* obj);
inline std::string to_utf8(const Obj& obj) { return obj ? to_utf8(obj.get()) : std::string(); }

inline Obj to_obj(const char* utf8) { return to_obj(std::string_view(utf8)); }
inline Obj to_obj(const std::string& utf8) { return to_obj(std::string_view(utf8)); }
inline Obj to_obj(int value) { return Obj(Tcl_NewIntObj(value)); }
inline Obj to_obj(bool value) { return Obj(Tcl_NewBooleanObj(value ? 1 : 0)); }
inline Obj to_obj(const Obj& obj) { return obj; }

// A Tcl list of the given words, each an element of its own (never parsed).
template <class... Words>
Obj make_list(const Words&... words) {
  Obj list(Tcl_NewListObj(0, nullptr));
  (Tcl_ListObjAppendElement(nullptr, list.get(), to_obj(words).get()), ...);
  return list;
}

}  // namespace velmora::tk
