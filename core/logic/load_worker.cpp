// The load worker's run: download, address bar, decoding, extraction under its time limit,
// wrapping, and the one message that tells the interface thread how the load went.
#include "core/logic/load_worker.h"

#include <cstdio>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "core/logic/unicode.h"
#include "core/logic/wrap.h"

namespace velmora {

PageText run_parse_task(MessageQueue& queue, std::function<PageText(std::stop_token)> task,
                        std::chrono::milliseconds limit) {
  queue.post_status("2/3 Parsing Webpage Data...");
  std::stop_source stop;
  std::packaged_task<PageText(std::stop_token)> packaged(std::move(task));
  std::future<PageText> result = packaged.get_future();
  // A thread of its own for every page, so a task that overruns never holds up a later one.
  std::thread runner(std::move(packaged), stop.get_token());
  bool in_time = false;
  {
    // The caller hears nothing before the task has ended, whichever way this
    // block is left; past the limit the task is told to give up its work.
    struct Joiner {
      std::thread& thread;
      std::stop_source& stop;
      ~Joiner() {
        stop.request_stop();
        thread.join();
      }
    } joiner{runner, stop};
    in_time = result.wait_for(limit) == std::future_status::ready;
  }
  if (!in_time) throw ParseTimeout();
  return result.get();
}

void fetch_and_parse(LoadContext& context, const std::string& url, const LoadRequest& request) {
  MessageQueue queue = context.queue.for_load(request.number);
  try {
    FetchResult download = fetch_page(url, context.user_agent(), queue, context.fetch_limits);
    // A failed download leaves its address in the bar too, so the bar is written first.
    if (request.writes_address_bar) context.write_address_bar(request.number, url);
    if (request.after_download) context.run_on_interface_thread(request.after_download);
    if (!download.content) {
      queue.post_error("Could not get the webpage: " + url + ". Did you type it correctly?");
      return;
    }
    // The body is handed on from stage to stage and decoded and read in place,
    // so that a large page is held about once at a time rather than at every stage.
    std::string html = decode_utf8_replace(std::move(*download.content));
    download.content.reset();
    // Extraction, wrapping and the view plan all run within the parse limit, and each
    // gives up as soon as what it makes passes the view bound. The plan is made here,
    // so that the interface thread only fills the view.
    const std::size_t max_view = context.fetch_limits.max_view;
    const int width = context.width;
    std::optional<PageContent> content;
    run_parse_task(
        queue,
        [&](std::stop_token stop) {
          PageText page = extract_text(std::move(html), url, stop, max_view);
          content.emplace(format_text(std::exchange(page.text, std::string()), width, max_view, stop),
                          std::move(page.links), url, download.seconds, max_view, stop);
          return PageText{};
        },
        context.parse_limit);
    queue.put(std::move(*content));
  } catch (const ViewTooLarge& too_large) {
    // Refused as a body over the size bound is: the browser's own message in the
    // view, and the cause on standard error.
    std::fprintf(stderr, "velmora: %s: %s (more than %s of view)\n", url.c_str(), too_large.what(),
                 size_text(context.fetch_limits.max_view).c_str());
    std::fflush(stderr);
    queue.post_error("Could not get the webpage: " + url + ". Did you type it correctly?");
  } catch (const ParseTimeout& timeout) {
    queue.post_error(std::string("Process timed out: ") + timeout.what());
  } catch (const std::exception& error) {
    queue.post_error(std::string("Something unexpected happened: ") + error.what());
  } catch (...) {
    queue.post_error("Something unexpected happened: ");
  }
}

}  // namespace velmora
