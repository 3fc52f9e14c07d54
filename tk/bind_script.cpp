// Scripts for Tk's event bindings, quoted by Tcl's own list rules.
#include "tk/bind_script.h"

#include <stdexcept>

#include "tk/obj.h"

namespace velmora::tk {

std::string bind_script(std::string_view command, std::initializer_list<std::string_view> words,
                        std::initializer_list<EventField> fields) {
  // A Tcl list quotes each element so that, when the script is read back, it is still a single
  // word.
  Obj script(Tcl_NewListObj(0, nullptr));
  const auto append = [&script](std::string_view word) {
    // Checked before quoting, because Tk substitutes a "%" however the word is quoted.
    if (word.find('%') != std::string_view::npos)
      throw std::invalid_argument("a binding's script cannot hold a '%' in a word: " + std::string(word));
    Tcl_ListObjAppendElement(nullptr, script.get(), to_obj(word).get());
  };
  append(command);
  for (std::string_view word : words) append(word);
  // The fields come after the list is turned into text, bare, so that Tk sees and fills "%X", "%Y"
  // and "%W"; append would refuse them.
  std::string text = to_utf8(script);
  for (EventField field : fields) {
    switch (field) {
      case EventField::x_root:
        text += " %X";
        break;
      case EventField::y_root:
        text += " %Y";
        break;
      case EventField::window:
        text += " %W";
        break;
    }
  }
  return text;
}

}  // namespace velmora::tk
