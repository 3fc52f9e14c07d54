// UTF-8 conversion at the boundary with Tcl.
#include "tk/obj.h"

namespace velmora::tk {

namespace {

// Plain ASCII without NUL is the same in both forms, so it skips the encoder.
bool is_plain_ascii(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c == 0 || c >= 0x80) return false;
  return true;
}

Tcl_Encoding utf8_encoding() {
  // Encodings are process-wide and this one is never released.
  static Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, "utf-8");
  return encoding;
}

}  // namespace

Obj to_obj(std::string_view utf8) {
  if (is_plain_ascii(utf8)) return Obj(Tcl_NewStringObj(utf8.data(), static_cast<int>(utf8.size())));
  Tcl_DString converted;
  Tcl_ExternalToUtfDString(utf8_encoding(), utf8.data(), static_cast<int>(utf8.size()), &converted);
  Obj result(Tcl_NewStringObj(Tcl_DStringValue(&converted), Tcl_DStringLength(&converted)));
  Tcl_DStringFree(&converted);
  return result;
}

std::string to_utf8(Tcl_Obj* obj) {
  int length = 0;
  const char* internal = Tcl_GetStringFromObj(obj, &length);
  std::string_view view(internal, static_cast<std::size_t>(length));
  if (is_plain_ascii(view)) return std::string(view);
  Tcl_DString converted;
  Tcl_UtfToExternalDString(utf8_encoding(), internal, length, &converted);
  std::string result(Tcl_DStringValue(&converted), static_cast<std::size_t>(Tcl_DStringLength(&converted)));
  Tcl_DStringFree(&converted);
  return result;
}

}  // namespace velmora::tk
