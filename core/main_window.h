// The main window: the address bar with its go button, the navigation buttons,
// the content view with its scroll bar, and the status bar.
#pragma once

#include <functional>
#include <string>

#include "tk/command_set.h"
#include "tk/widget.h"

namespace velmora {

// The address bar as the loads see it.
class AddressBar {
 public:
  virtual std::string address_text() const = 0;
  // Replaces the whole text with `address`.
  virtual void show_address(const std::string& address) = 0;
  virtual void clear_address() = 0;

 protected:
  ~AddressBar() = default;
};

// The status bar as every part that reports sees it.
class StatusBar {
 public:
  // Sets the text at once, and again from a zero-delay timer.
  virtual void update_status_bar(const std::string& text) = 0;

 protected:
  ~StatusBar() = default;
};

// What the main window's controls do. Each runs on the interface thread.
struct MainWindowActions {
  std::function<void()> go;  // Return in the address bar, and the go button
  std::function<void()> back;
  std::function<void()> open_search;
  std::function<void()> enlarge_font;
  std::function<void()> shrink_font;
  std::function<void(int x_root, int y_root)> context_menu;  // right click in the address bar or the view
};

// Builds the widgets on the root window, titles it, and packs them. The content
// view's "link" tag is configured here; what its events do is the page view's.
// Interface thread only.
class MainWindow final : public AddressBar, public StatusBar {
 public:
  MainWindow(tk::Interp& interp, const std::string& font, const std::string& link_color, MainWindowActions actions);

  const tk::Widget& root() const { return m_root; }
  const tk::Widget& url_frame() const { return m_url_frame; }
  const tk::Widget& url_entry() const { return m_url_entry; }
  const tk::Widget& go_button() const { return m_go_button; }
  const tk::Widget& nav_frame() const { return m_nav_frame; }
  const tk::Widget& back_button() const { return m_back_button; }
  const tk::Widget& search_button() const { return m_search_button; }
  const tk::Widget& font_increase_button() const { return m_font_increase_button; }
  const tk::Widget& font_decrease_button() const { return m_font_decrease_button; }
  const tk::Widget& content_frame() const { return m_content_frame; }
  const tk::Widget& content_text() const { return m_content_text; }
  const tk::Widget& scrollbar() const { return m_scrollbar; }
  const tk::Widget& status_bar() const { return m_status_bar; }

  std::string address_text() const override;
  void show_address(const std::string& address) override;
  void clear_address() override;
  void update_status_bar(const std::string& text) override;

 private:
  tk::Interp& m_interp;
  MainWindowActions m_actions;
  tk::CommandSet m_commands;
  tk::Widget m_root;
  tk::Widget m_url_frame, m_url_entry, m_go_button;
  tk::Widget m_nav_frame, m_back_button, m_search_button, m_font_increase_button, m_font_decrease_button;
  tk::Widget m_content_frame, m_content_text, m_scrollbar;
  tk::Widget m_status_bar;
};

}  // namespace velmora
