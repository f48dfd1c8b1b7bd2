#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "device/installation.h"
#include "platform/virtual_clock.h"

// What one in-process run of kavro-cli gave.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

inline CliRun RunKavroCli(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunCli(arguments, out, err);
  return {status, out.str(), err.str()};
}

// Scratch files for one test, named after it and removed after it.
class CliTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* suffix : {".ufw", ".bin", ".out", ".err", ".state", ".trace"}) {
      std::remove(Scratch(suffix).c_str());
    }
  }

  static std::string Scratch(const std::string& suffix) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    for (char& c : name) {
      if (c == '/') {
        c = '_';
      }
    }
    return ::testing::TempDir() + name + "_" + std::to_string(getpid()) + suffix;
  }

  static std::string WriteUpgradeFile(const std::string& text) {
    const std::string path = Scratch(".ufw");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  static std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
};

// The bytes of a simulator state file: flash, EEPROM, lock byte.
inline constexpr std::size_t kStateFileSize = 131072 + 4096 + 1;

// kavro-cli on a simulated chip, in virtual time.
class SimulatedCliTest : public CliTest {
 protected:
  void SetUp() override { InstallClock(&clock_); }
  void TearDown() override {
    InstallClock(nullptr);
    CliTest::TearDown();
  }

  VirtualClock clock_;
};
