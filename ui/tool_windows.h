// The open windows of one kind (search, device, about, page source), each
// object living exactly as long as its window.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "tk/command_set.h"

namespace velmora {

// `Window` has `const tk::Widget& window() const`, its top-level window. An
// object is dropped, with all it holds, while its window is being destroyed;
// so its own commands must not touch it after an action that may close it.
// Interface thread only.
template <class Window>
class ToolWindows {
 public:
  explicit ToolWindows(tk::Interp& interp) : m_commands(interp) {}

  // Builds a window object; when the constructor throws, nothing is kept.
  template <class... Args>
  Window& open(Args&&... args) {
    m_open.push_back(std::make_unique<Window>(std::forward<Args>(args)...));
    Window* opened = m_open.back().get();
    m_commands.when_destroyed(opened->window(), [this, opened] {
      std::erase_if(m_open, [opened](const std::unique_ptr<Window>& open) { return open.get() == opened; });
    });
    return *opened;
  }

  // Whether `window` is still open.
  bool holds(const Window* window) const {
    return std::any_of(m_open.begin(), m_open.end(),
                       [window](const std::unique_ptr<Window>& open) { return open.get() == window; });
  }

 private:
  tk::CommandSet m_commands;
  std::vector<std::unique_ptr<Window>> m_open;
};

}  // namespace velmora
