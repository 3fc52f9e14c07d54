// Construction of the browser object and the commands it registers.
#include "core/text_browser.h"

#include <utility>

namespace velmora {

TextBrowser::TextBrowser(tk::Interp& interp_, BrowserOptions options)
    : interp(interp_), root(interp_, "."), m_options(std::move(options)),
      m_load(std::make_shared<LoadContext>()) {
  interp.call("wm", "title", ".", "Velmora Browser");
  default_url = m_options.start_page;
  m_load->fetch_limits = m_options.fetch_limits;
  m_load->parse_limit = m_options.parse_limit;
  m_load->width = width;
  // The worker's one widget write: done by the interface thread while the worker waits.
  m_load->run_on_interface_thread = m_ui_call.handle();
  m_load->write_address_bar = [call = m_ui_call.handle(), this](const std::string& url) {
    call([this, &url] {
      url_entry.call("delete", 0, "end");
      url_entry.call("insert", 0, url);
    });
  };
  font = interp.unique_name("font");
  interp.call("font", "create", font, "-family", font_family, "-size", font_size);
  install_dialogs();

  create_widgets();
  create_menu();
  interp.call("bind", ".", "<F11>", command("fullscreen", &TextBrowser::toggle_fullscreen));
  interp.call("bind", ".", "<Escape>", command("exit_fullscreen", &TextBrowser::exit_fullscreen));
  after(100, [this] { check_queue(); }, "check_queue");
  after(100, [this] { load_default_page(); });
}

TextBrowser::~TextBrowser() {
  *m_alive = false;
  // Widgets may outlive the object (a test deletes the interpreter later), so
  // their bindings must no longer reach it.
  for (const std::string& name : m_commands) interp.delete_command(name);
}

void TextBrowser::after(int ms, std::function<void()> body, std::string_view hint) {
  interp.after(
      ms,
      [alive = m_alive, body = std::move(body)] {
        if (*alive) body();
      },
      hint);
}

std::string TextBrowser::command(std::string_view hint, void (TextBrowser::*method)()) {
  return command(hint, std::function<void()>([this, method] { (this->*method)(); }));
}

std::string TextBrowser::command(std::string_view hint, std::function<void()> body) {
  m_commands.push_back(interp.add_command(hint, std::move(body)));
  return m_commands.back();
}

std::string TextBrowser::command(std::string_view hint, tk::CommandFn body) {
  m_commands.push_back(interp.add_command(hint, std::move(body)));
  return m_commands.back();
}

tk::Obj TextBrowser::pointer_command(std::string_view hint, std::function<void(int, int)> body) {
  const std::string name = command(hint, tk::CommandFn([this, body = std::move(body)](std::span<Tcl_Obj* const> args) {
    body(interp.to_int(tk::arg(args, 0)), interp.to_int(tk::arg(args, 1)));
    return tk::Obj();
  }));
  return tk::make_list(name, "%X", "%Y");
}

}  // namespace velmora
