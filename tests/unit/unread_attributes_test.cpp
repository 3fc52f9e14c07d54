// Tests of finding the attributes extraction never reads where libxml2 reads tags.
#include "core/logic/unread_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using Scope = UnreadAttributes::Scope;

// One more attribute than a tag may have, in the shapes an attribute takes.
std::string crowd(const std::string& name = "a") {
  std::string out;
  for (std::size_t i = 0; i <= k_most_tag_attributes; ++i) {
    out += ' ' + name + std::to_string(i);
    switch (i % 4) {
      case 0: out += "=\"q > </script> --> '\""; break;
      case 1: out += "='\"<b>'"; break;
      case 2: out += "=v/"; break;
      default: break;
    }
  }
  return out;
}

// A page written in pieces, each either blanked or kept as it is.
struct Piece {
  std::string text;
  bool blanked = false;
};

std::string written(const std::vector<Piece>& pieces) {
  std::string out;
  for (const Piece& piece : pieces) out += piece.text;
  return out;
}

std::string expected(const std::vector<Piece>& pieces) {
  std::string out;
  for (const Piece& piece : pieces) out += piece.blanked ? std::string(piece.text.size(), ' ') : piece.text;
  return out;
}

// Where two pages first differ, shown briefly: crowded pages are long.
std::string first_difference(const std::string& got, const std::string& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return "";
  return "at " + std::to_string(i) + ": got \"" + got.substr(i, 30) + "\", want \"" + want.substr(i, 30) + "\"";
}

// The page with what the walk blanks blanked; each unsettled end tag is
// answered with the next of `content_goes_on`.
std::string walked(const std::string& html, Scope scope, std::vector<bool> content_goes_on = {}) {
  std::string out = html;
  UnreadAttributes walk(html, scope, [&out](std::size_t begin, std::size_t end) {
    out.replace(begin, end - begin, end - begin, ' ');
  });
  walk.advance();
  for (bool goes_on : content_goes_on) {
    EXPECT_TRUE(walk.waiting());
    if (!walk.waiting()) break;
    EXPECT_EQ(walk.raw_element(), "script");
    walk.resume(goes_on);
  }
  EXPECT_FALSE(walk.waiting());
  return out;
}

void expect_cases(Scope scope, const std::vector<std::vector<Piece>>& cases) {
  for (const auto& pieces : cases) {
    const std::string html = written(pieces);
    SCOPED_TRACE(html.substr(0, 60));
    EXPECT_EQ(first_difference(walked(html, scope), expected(pieces)), "");
  }
}

TEST(UnreadAttributes, EveryTagKeepsItsFirstHrefAndAlt) {
  expect_cases(Scope::every_tag, {
      {{"<p>x</p><a"}, {" class=\"c > d\" id=i", true}, {" href=/x"}, {" HREF=/later", true}, {">t</a>"}},
      {{"<IMG"}, {" ALT='a>b'"}, {" src=p.png alt=no ", true}, {"/>"}},
      {{"<img"}, {" alt"}, {" href=x"}, {" a", true}, {">"}},
      {{"<div"}, {" \"bogus", true}, {">text</div>\">"}},  // a bogus attribute ends at a ">"
      {{"<a"}, {" x=1", true}, {" href=y"}, {"\n", true}, {">"}},
      {{"<a href=x>t</a><br/><p >"}},
      // A name longer than a hundred characters is cut; what follows is an attribute of its own.
      {{"<a"}, {" " + std::string(100, 'x'), true}, {"href=y"}, {">"}},
      {{"<a"}, {" x=1 y", true}},  // the page ends inside the tag
      // Nothing inside script or style content, comments, document types or
      // instructions is a tag.
      {{"<script"}, {" src=s.js", true}, {">document.write('<a class=c>')</script><b"}, {" c", true}, {">"}},
      {{"<style>p{}<a c></STYLE ><b"}, {" c", true}, {">"}},
      {{"<script"}, {" c", true}, {"/><b"}, {" c", true}, {">"}},
      {{"<!-- <a c> --><!DOCTYPE html PUBLIC \"<a c>\"><?pi <a c>?><b"}, {" c", true}, {">"}},
      {{"<!-- a --!><b"}, {" c", true}, {">"}},
      {{"<!-- never closed <a c>"}},
      {{"<? <a"}, {" c", true}, {">"}},  // "<?" without a name reads as text
      {{"</p <a c>"}},
      {{"<!DOCTYPE html></a c>"}},  // right after a document type "</" is text
      // A start tag that closes script content by the reader's table.
      {{"<script><noscript"}, {" c", true}, {">"}},
  });
}

TEST(UnreadAttributes, CrowdedTagsOnlyInTheirScope) {
  const std::string many = crowd();
  expect_cases(Scope::crowded_tags, {
      {{"<p class=x>x</p><a"}, {many, true}, {" href=/x"}, {crowd("b"), true}, {">t</a>"}},
      {{"<A"}, {" HREF=\"/a>b\"", false}, {many + " href=/later", true}, {" ALT='z'"}, {many + " alt=no/", true}, {">"}},
      {{"<a"}, {"\n" + many + "\t", true}, {"href\n=\n\"x\""}, {" \n", true}, {">"}},
      {{"<script>x</script><a"}, {many, true}, {">"}},
      {{"<!-- <a" + many + "> --><script><a" + many + "></script><p title=\"<a" + many + ">\">"}},
  });
  // As many attributes as a tag may have are left as they are.
  std::string full = "<a";
  for (std::size_t i = 1; i < k_most_tag_attributes; ++i) full += " a" + std::to_string(i);
  full += " href=x>";
  EXPECT_EQ(walked(full, Scope::crowded_tags), full);
}

// An end tag naming another element inside script content ends it only when
// that element is open, which the reader tells.
TEST(UnreadAttributes, WaitsForTheReaderOnEndTagsInScripts) {
  const std::string tag = "<a class=c href=x>";
  const std::string blanked = "<a         href=x>";
  const std::vector<std::pair<std::string, std::vector<bool>>> left = {
      {"<b><script></b>" + tag, {false}},
      {"<script></x></y>" + tag, {true, false}},
  };
  for (const auto& [html, answers] : left) {
    SCOPED_TRACE(html);
    EXPECT_EQ(walked(html, Scope::every_tag, answers), html.substr(0, html.size() - tag.size()) + blanked);
  }
  EXPECT_EQ(walked("<b><script></b>" + tag, Scope::every_tag, {true}), "<b><script></b>" + tag);
  EXPECT_EQ(walked("<script>x</script-x>" + tag + "</script>" + tag, Scope::every_tag, {true}),
            "<script>x</script-x>" + tag + "</script>" + blanked);

  const std::string html = "<script></b>";
  UnreadAttributes walk(html, Scope::every_tag, [](std::size_t, std::size_t) {});
  walk.advance();
  ASSERT_TRUE(walk.waiting());
  EXPECT_EQ(walk.resume_from(), html.size());
}

}  // namespace
}  // namespace velmora
