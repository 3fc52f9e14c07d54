// Scripts for Tk's event bindings, made from a command, its words and %-fields only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velmora::tk {

// What Tk writes into a binding's script in place of a %-field when the event comes.
enum class EventField {
  x_root,  // %X: the pointer's x on the screen
  y_root,  // %Y: the pointer's y on the screen
  window,  // %W: the path of the window the event is for
};

// The script that calls `command` with `words` and then the given fields, for
// `bind` and `tag bind`. Each word stays one word, however it is written. Tk
// replaces every "%" in such a script, whatever the quoting, so a word holding
// one is refused (std::invalid_argument): only names of our own making (command
// names, paths, tags) belong here, never data.
std::string bind_script(std::string_view command, std::initializer_list<std::string_view> words = {},
                        std::initializer_list<EventField> fields = {});

}  // namespace velmora::tk
