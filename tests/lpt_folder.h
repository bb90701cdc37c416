// For the port's tests: each test in a fresh folder of its own, with the first parallel port
// pointed into it, so that nothing reaches a real port and ./LPT1 is the test's own.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/lpt.h"
#include "platform/lpt_testing.h"
#include "platform/signals.h"

class LptFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "lpt-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    lst_set_fallback_path((dir_ / "lp0").c_str());
    signals_install();  // as the console does at start, before the port is opened
  }
  void TearDown() override {
    lst_close();
    lst_set_timeout_ms(10000);
    lst_set_fallback_path("/dev/lp0");
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_cwd_, dir_;
};
