// A fresh, uniquely named folder for a test's files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::test {

// Makes "<tmp>/<prefix>-XXXXXX"; the test removes it when done.
inline std::filesystem::path make_temp_dir(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  EXPECT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make " << pattern;
  return pattern;
}

}  // namespace velmora::test
