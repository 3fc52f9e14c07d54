// The page-source window: the current address downloaded again and shown as raw text,
// with a word-wrap switch and a dark-colour switch.
#include <stdexcept>
#include <thread>

#include "core/logic/charset.h"
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::view_page_source() {
  if (!current_url || current_url->empty()) return;
  // The download runs on a worker so that the interface keeps handling events
  // meanwhile; the window opens on the interface thread once the body is in.
  std::thread([call = m_ui_call.handle(), this, url = *current_url, agent = user_agent(),
               limits = options().fetch_limits] {
    HttpResponse response = http_get(url, agent, limits, /*fail_on_error_status=*/false);
    try {
      call([this, &url, &response] {
        try {
          show_page_source(url, response);
        } catch (const std::exception& e) {
          after(0, [message = std::string(e.what())] { throw std::runtime_error(message); });
        }
      });
    } catch (const std::exception&) {
      // The browser is gone: nobody is left to show the page to.
    }
  }).detach();
}

void TextBrowser::show_page_source(const std::string& url, const HttpResponse& response) {
  if (response.outcome != HttpResponse::Outcome::ok) {
    // No window; the failure goes to the report of errors in callbacks, as any
    // failing command's would.
    after(0, [message = "cannot show the page source of " + url + ": " + response.error] {
      throw std::runtime_error(message);
    });
    return;
  }
  using tk::child_path;
  using tk::create_widget;

  tk::Widget window = create_widget(interp, "toplevel", child_path(root.path(), interp.unique_name("source_window")));
  interp.call("wm", "title", window.path(), "Page Source: " + url);
  tk::Widget menubar = create_widget(interp, "menu", child_path(window.path(), "menubar"));
  window.configure("-menu", menubar.path());
  tk::Widget wrap_menu = create_widget(interp, "menu", child_path(menubar.path(), "wrap_menu"), "-tearoff", 0);
  menubar.call("add", "cascade", "-label", "Text Wrap", "-menu", wrap_menu.path());
  wrap_state = std::make_unique<tk::Variable>(interp, "wrap_state", tk::to_obj(false));
  dark_mode_state = std::make_unique<tk::Variable>(interp, "dark_mode_state", tk::to_obj(false));
  tk::Widget dark_mode_menu =
      create_widget(interp, "menu", child_path(menubar.path(), "dark_mode_menu"), "-tearoff", 0);
  menubar.call("add", "cascade", "-label", "Dark Mode", "-menu", dark_mode_menu.path());

  // Each window's entries get commands of their own, dropped with the window;
  // they act on whichever window is the newest.
  const std::string dark_mode_command = command("toggle_dark_mode", &TextBrowser::toggle_dark_mode);
  const std::string wrap_command = command("toggle_wrap", &TextBrowser::toggle_wrap);
  when_destroyed(window, [this, dark_mode_command, wrap_command] {
    for (const std::string& name : {dark_mode_command, wrap_command}) {
      interp.delete_command(name);
      std::erase(m_commands, name);
    }
  });
  dark_mode_menu.call("add", "checkbutton", "-label", "Dark Mode", "-variable", dark_mode_state->name(), "-command",
                      dark_mode_command);
  wrap_menu.call("add", "checkbutton", "-label", "Toggle", "-variable", wrap_state->name(), "-command",
                 wrap_command);

  tk::Widget frame = create_widget(interp, "frame", child_path(window.path(), "frame"));
  frame.pack("-expand", 1, "-fill", "both");
  tk::Widget scrollbar_widget =
      create_widget(interp, "scrollbar", child_path(frame.path(), "scrollbar"), "-orient", "vertical");
  scrollbar_widget.pack("-side", "right", "-fill", "y");
  source_text = create_widget(interp, "text", child_path(frame.path(), "source_text"), "-wrap",
                              interp.to_bool(wrap_state->get()) ? "word" : "none", "-yscrollcommand",
                              scrollbar_widget.path() + " set");
  source_text->pack("-expand", 1, "-fill", "both");
  scrollbar_widget.configure("-command", source_text->path() + " yview");
  set_colors(!interp.to_bool(dark_mode_state->get()));
  source_text->call("insert", "end", decode_body(response.body, response.content_type));
  source_text->configure("-state", "disabled");
}

void TextBrowser::toggle_wrap() {
  if (!source_text || !wrap_state) return;
  source_text->configure("-wrap", interp.to_bool(wrap_state->get()) ? "word" : "none");
}

void TextBrowser::toggle_dark_mode() {
  if (!dark_mode_state) return;
  set_colors(!interp.to_bool(dark_mode_state->get()));
}

void TextBrowser::set_colors(bool light_mode) {
  if (!source_text) return;
  if (light_mode)
    source_text->configure("-bg", "white", "-fg", "black");
  else
    source_text->configure("-bg", "black", "-fg", "#CCCCCC");
}

}  // namespace velmora
