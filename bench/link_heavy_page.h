// A page full of distinct links: wrapped, as the load worker hands it to the
// rendering (prose lines with each link marker on a line of its own), and as
// the HTML that a server sends for the same page.
#pragma once

#include <string>

#include "core/logic/link_pair.h"

namespace velmora::bench {

struct LinkHeavyPage {
  std::string formatted;
  LinkData links;
};

// About 90 bytes of text per link, so 10,000 links make about 0.9 MB; a few
// characters outside ASCII, and an image now and then.
inline LinkHeavyPage make_link_heavy_page(std::size_t link_count) {
  LinkHeavyPage page;
  page.formatted.reserve(link_count * 96);
  page.links.reserve(link_count);
  for (std::size_t i = 0; i < link_count; ++i) {
    const std::string n = std::to_string(i);
    page.formatted += "Caf\xC3\xA9 prose of story " + n + " runs on as a wrapped line of news does.\n";
    if (i % 50 == 0) page.formatted += "[IMG: Photograph " + n + "]\n";
    std::string text = "Story " + n + " \xE2\x80\x93 read on";
    page.formatted += "[LINK:" + text + "]\n";
    page.links.push_back({std::move(text), "https://news.example.org/stories/" + n + ".html"});
  }
  return page;
}

// The HTML of the page above: the same prose, pictures and links.
inline std::string make_link_heavy_html(std::size_t link_count) {
  std::string html = "<!DOCTYPE html><html><head><title>Stories</title></head><body>\n";
  html.reserve(link_count * 160);
  for (std::size_t i = 0; i < link_count; ++i) {
    const std::string n = std::to_string(i);
    html += "<p>Caf\xC3\xA9 prose of story " + n + " runs on as a wrapped line of news does.</p>\n";
    if (i % 50 == 0) html += "<img src=\"/photos/" + n + ".jpg\" alt=\"Photograph " + n + "\">\n";
    html += "<a href=\"https://news.example.org/stories/" + n + ".html\">Story " + n + " \xE2\x80\x93 read on</a>\n";
  }
  return html + "</body></html>\n";
}

}  // namespace velmora::bench
