#include "cable/cable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/io/virtual_clock.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "sim/simulated_target.h"

namespace {

namespace fs = std::filesystem;

class CableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kavro-cable-XXXXXX";
    dir_ = mkdtemp(pattern);
    InstallClock(&clock_);
  }
  void TearDown() override {
    InstallClock(nullptr);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  VirtualClock clock_;
  fs::path dir_;
};

bool TargetAnswers() {
  EnterProgramming();
  const bool enabled = ProgrammingEnable();
  ReleaseTarget();
  return enabled;
}

TEST_F(CableTest, MissingPortIsUnusableAndTheAdapterStaysOnAnEmptyPort) {
  CableOptions options;
  options.port_path = Path("no-such-port");
  const auto cable = Cable::Open(options);
  EXPECT_FALSE(cable->Usable());
  EXPECT_NE(cable->Error().find("no-such-port"), std::string::npos) << cable->Error();
  EXPECT_FALSE(TargetAnswers());
}

TEST_F(CableTest, SimulatedCableIsInstalledUntilItIsGone) {
  CableOptions options;
  options.kind = CableOptions::Kind::Simulated;
  {
    const auto cable = Cable::Open(options);
    ASSERT_TRUE(cable->Usable()) << cable->Error();
    EXPECT_TRUE(TargetAnswers());
    EXPECT_EQ(cable->SaveState(), "") << "no state file: nothing to save, no error";
  }
  EXPECT_FALSE(TargetAnswers());
}

TEST_F(CableTest, StateFileIsLoadedAndSaved) {
  CableOptions options;
  options.kind = CableOptions::Kind::Simulated;
  options.state_path = Path("chip.bin");
  {
    const auto cable = Cable::Open(options);
    ASSERT_TRUE(cable->Usable()) << cable->Error();
    cable->Simulator()->Flash()[5] = 0x42;
    EXPECT_EQ(cable->SaveState(), "");
  }
  EXPECT_EQ(fs::file_size(options.state_path), 131072U + 4096U + 1U);
  const auto reopened = Cable::Open(options);
  ASSERT_TRUE(reopened->Usable()) << reopened->Error();
  EXPECT_EQ(reopened->Simulator()->Flash()[5], 0x42);
}

TEST_F(CableTest, StateFileOfTheWrongSizeMakesTheCableUnusable) {
  std::ofstream(Path("short.bin")) << "too short";
  CableOptions options;
  options.kind = CableOptions::Kind::Simulated;
  options.state_path = Path("short.bin");
  const auto cable = Cable::Open(options);
  EXPECT_FALSE(cable->Usable());
  EXPECT_NE(cable->Error().find("short.bin"), std::string::npos) << cable->Error();
  EXPECT_FALSE(TargetAnswers());
}

TEST_F(CableTest, TraceRecordsTheAccessesOfAPacedSimulatedCable) {
  CableOptions options;
  options.kind = CableOptions::Kind::Simulated;
  options.trace_path = Path("trace.txt");
  options.pace_microseconds = 5;
  {
    const auto cable = Cable::Open(options);
    ASSERT_TRUE(cable->Usable()) << cable->Error();
    const std::uint64_t start = clock_.Microseconds();
    ReleaseTarget();
    EXPECT_GE(clock_.Microseconds() - start, 10U) << "both writes were paced";
  }
  std::ifstream trace(options.trace_path);
  std::string first;
  std::string second;
  std::getline(trace, first);
  std::getline(trace, second);
  EXPECT_EQ(first.substr(first.find(' ')), " W 378 8F");
  EXPECT_EQ(second.substr(second.find(' ')), " W 378 10");
}

TEST_F(CableTest, UnwritableTraceMakesTheCableUnusable) {
  CableOptions options;
  options.kind = CableOptions::Kind::Simulated;
  options.trace_path = Path("missing-dir/trace.txt");
  const auto cable = Cable::Open(options);
  EXPECT_FALSE(cable->Usable());
  EXPECT_NE(cable->Error().find("trace"), std::string::npos) << cable->Error();
}

}  // namespace
