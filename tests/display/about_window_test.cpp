// The about window: its size from the main window, its widgets, the about text,
// the picture and what happens when the picture cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/display/support/harness.h"
#include "tests/support/temp_dir.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// The exact about text, compared whole with the text widget's contents. The widget's own final
// newline is left out by end-1c.
const std::string kAboutText =
    "Velmora Parlane Internet Browser\n"
    "Version 2\n"
    "Build: Cindral.367124 - Release July 7, 2024\n"
    "Created July 4, 2024.\n"
    "\n"
    "Created by the Velmora developers.\n"
    "\n"
    "With programming help from the Velmora contributors.\n"
    "\n"
    "Above All Else: Browse the Web your way.\n"
    "\n"
    "Thank you for browsing with Velmora.\n"
    "\n"
    "Velmora is provided as is, without warranty of any kind.";

class AboutWindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // The picture is read from the working directory, so each test runs in one of its own.
    dir = make_temp_dir("velmora-about");
    // Copied from the source tree into the test's directory, so a test that removes the picture
    // leaves the tree untouched.
    fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "velmora.png", dir / "velmora.png");
    // Kept so that TearDown can go back here before the directory is removed.
    previous_dir = fs::current_path();
    fs::current_path(dir);
    // Recording starts before the browser is made, so the tests can read background_errors
    // afterwards.
    record_background_errors();
    make_browser();
  }
  void TearDown() override {
    DisplayTest::TearDown();
    // The working directory is left before the directory is removed.
    fs::current_path(previous_dir);
    fs::remove_all(dir);
  }

  // Finds the about windows among the root's children: those whose class is Toplevel and whose
  // title is the about title. Any other toplevel is ignored.
  std::vector<std::string> about_windows() {
    std::vector<std::string> windows;
    for (const tk::Obj& child : interp->list_elements(interp->call("winfo", "children", "."))) {
      const std::string path = tk::to_utf8(child);
      if (interp->call_string("winfo", "class", path) == "Toplevel" &&
          interp->call_string("wm", "title", path) == "About Velmora")
        windows.push_back(path);
    }
    return windows;
  }

  // Checks that exactly one more about window exists after show_about and returns the last one
  // listed. It returns an empty string when none is found, which callers assert against.
  std::string open_about() {
    const std::size_t before = about_windows().size();
    browser->show_about();
    const std::vector<std::string> windows = about_windows();
    EXPECT_EQ(windows.size(), before + 1);
    return windows.empty() ? "" : windows.back();
  }

  std::vector<std::string> words(const tk::Obj& list) {
    std::vector<std::string> out;
    for (const tk::Obj& o : interp->list_elements(list)) out.push_back(tk::to_utf8(o));
    return out;
  }
  std::string dict_get(const tk::Obj& dict, const std::string& key) {
    Tcl_Obj* value = nullptr;
    tk::Obj k = tk::to_obj(key);
    Tcl_DictObjGet(nullptr, dict.get(), k.get(), &value);
    return value ? tk::to_utf8(value) : "<none>";
  }
  int winfo(const char* what, const std::string& path) { return interp->to_int(interp->call("winfo", what, path)); }

  // Asks the window manager for a size, then pumps events until the root reports it, because the
  // new geometry only shows once the event loop has run.
  void size_root(int width, int height) {
    interp->call("wm", "geometry", ".", std::to_string(width) + "x" + std::to_string(height));
    ASSERT_TRUE(pump_until([&] { return winfo("width", ".") == width && winfo("height", ".") == height; }));
  }

  fs::path dir, previous_dir;
};

TEST_F(AboutWindowTest, SizeIsAFractionOfTheMainWindow) {
  struct Case {
    int root_width, root_height, width, height;
  };
  // The expected size is two fifths of the main window's width and three tenths of its height,
  // rounded down. For example, 999 x 701 gives 399.6 x 210.3, so the window is 399 x 210.
  for (const Case& c : std::vector<Case>{{1000, 700, 400, 210}, {999, 701, 399, 210}, {1200, 800, 480, 240}}) {
    SCOPED_TRACE(std::to_string(c.root_width) + "x" + std::to_string(c.root_height));
    size_root(c.root_width, c.root_height);
    const std::string window = open_about();
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(pump_until([&] { return winfo("width", window) == c.width && winfo("height", window) == c.height; }))
        << winfo("width", window) << "x" << winfo("height", window);
    // Destroyed, so that each case measures a window opened at that case's own root size.
    interp->call("destroy", window);
  }
}

TEST_F(AboutWindowTest, WindowHoldsThePictureAndTheReadOnlyText) {
  const std::string window = open_about();
  ASSERT_FALSE(window.empty());
  const std::string canvas = window + ".c2", label = window + ".background_label", text = window + ".about_text";
  EXPECT_EQ(interp->call_string("winfo", "parent", window), ".");
  // The window holds exactly these three children, in this order.
  EXPECT_EQ(words(interp->call("winfo", "children", window)), (std::vector<std::string>{canvas, label, text}));
  EXPECT_EQ(interp->call_string("winfo", "class", canvas), "Canvas");
  EXPECT_EQ(interp->call_string("winfo", "class", label), "Label");
  EXPECT_EQ(interp->call_string("winfo", "class", text), "Text");
  EXPECT_EQ(interp->call_string(canvas, "cget", "-bg"), "#d9d9d9");
  EXPECT_EQ(interp->call_string(canvas, "cget", "-width"), "30");
  EXPECT_EQ(interp->call_string(canvas, "cget", "-height"), "30");

  // The label is not packed. Only the canvas and the text are packed, and the label is placed at
  // the window's top-left corner instead.
  EXPECT_EQ(words(interp->call("pack", "slaves", window)), (std::vector<std::string>{canvas, text}));
  EXPECT_EQ(dict_get(interp->call("pack", "info", canvas), "-side"), "top");
  const tk::Obj text_packing = interp->call("pack", "info", text);
  EXPECT_EQ(dict_get(text_packing, "-expand"), "1");
  EXPECT_EQ(dict_get(text_packing, "-fill"), "both");
  EXPECT_EQ(words(interp->call("place", "slaves", window)), (std::vector<std::string>{label}));
  const tk::Obj placing = interp->call("place", "info", label);
  EXPECT_EQ(dict_get(placing, "-x"), "0");
  EXPECT_EQ(dict_get(placing, "-y"), "0");

  // The picture, loaded from the working directory and shown.
  const std::string picture = interp->call_string(label, "cget", "-image");
  // The picture is a photo read from a relative name, so it comes from the working directory set
  // in SetUp. A width above zero shows that the file was really read.
  EXPECT_EQ(interp->call_string("image", "type", picture), "photo");
  EXPECT_EQ(interp->call_string(picture, "cget", "-file"), "velmora.png");
  EXPECT_GT(interp->to_int(interp->call("image", "width", picture)), 0);
  EXPECT_TRUE(pump_until([&] { return winfo("ismapped", label) == 1; }));

  EXPECT_EQ(interp->call_string(text, "cget", "-wrap"), "word");
  EXPECT_EQ(interp->call_string(text, "cget", "-state"), "disabled");
  EXPECT_EQ(interp->call_string(text, "get", "1.0", "end-1c"), kAboutText);
  EXPECT_EQ(std::count(kAboutText.begin(), kAboutText.end(), '\n'), 13);
  // Typing goes nowhere.
  interp->call(text, "insert", "1.0", "typed ");
  interp->call(text, "delete", "1.0", "end");
  EXPECT_EQ(interp->call_string(text, "get", "1.0", "end-1c"), kAboutText);
  EXPECT_TRUE(background_errors.empty());
}

TEST_F(AboutWindowTest, EachWindowHasItsOwnPictureReleasedWithIt) {
  const std::string first = open_about();
  const std::string second = open_about();
  ASSERT_NE(first, second);
  const std::string first_picture = interp->call_string(first + ".background_label", "cget", "-image");
  const std::string second_picture = interp->call_string(second + ".background_label", "cget", "-image");
  // Each window gets a photo image of its own, under a different name.
  EXPECT_NE(first_picture, second_picture);

  interp->call("destroy", first);
  const std::vector<std::string> images = words(interp->call("image", "names"));
  // Destroying a window also deletes its image, while the other window keeps its own image and its
  // text.
  EXPECT_EQ(std::count(images.begin(), images.end(), first_picture), 0);
  EXPECT_EQ(std::count(images.begin(), images.end(), second_picture), 1);
  EXPECT_EQ(interp->call_string(second + ".background_label", "cget", "-image"), second_picture);
  EXPECT_EQ(interp->call_string(second + ".about_text", "get", "1.0", "end-1c"), kAboutText);
  EXPECT_TRUE(background_errors.empty());
}

TEST_F(AboutWindowTest, UnreadablePictureLeavesAnEmptyWindowAndAReport) {
  size_root(1000, 700);
  // With the file gone, the picture cannot be read when the next window opens.
  fs::remove(dir / "velmora.png");
  const std::vector<std::string> images_before = words(interp->call("image", "names"));
  // Called from the event loop, so the failure is reported as a background error rather than
  // thrown into the test.
  interp->after(0, [&] { browser->show_about(); });
  ASSERT_TRUE(pump_until([&] { return !background_errors.empty(); }));
  EXPECT_NE(background_errors[0].find("velmora.png"), std::string::npos) << background_errors[0];

  const std::vector<std::string> windows = about_windows();
  ASSERT_EQ(windows.size(), 1u);
  const std::string window = windows[0];
  // The window is still made and sized at 400 x 210 for a 1000 x 700 root. It holds nothing packed
  // or placed, and no image is left behind.
  EXPECT_TRUE(pump_until([&] { return winfo("width", window) == 400 && winfo("height", window) == 210; }));
  EXPECT_TRUE(words(interp->call("pack", "slaves", window)).empty());
  EXPECT_TRUE(words(interp->call("place", "slaves", window)).empty());
  EXPECT_EQ(words(interp->call("image", "names")), images_before);
}

}  // namespace
}  // namespace velmora::test
