// Each fault the simulator can be given through kavro-cli ends as a real
// chip with that fault would: an honest failure, or for a chip that is only
// slower or faster, a correct upgrade. Never success with the chip wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "commands/exit_codes.h"

namespace {

constexpr std::size_t kStateSize = kStateFileSize;
constexpr std::uint8_t kUnlocked = 0xFF;
constexpr std::uint8_t kLocked = 0xF9;

// Page 0 and page 256, as the upgrade writes them.
constexpr const char* kTwoPages =
    ":0400000001020304F2\r\n"
    ":020000021000EC\r\n"
    ":02000000A55AFF\r\n"
    ":00000001FF\r\n";

class SimulatorFaultsCliTest : public SimulatedCliTest {
 protected:
  // kavro-cli on a simulated chip kept in a state file, with `faults`.
  CliRun Run(const std::vector<std::string>& faults, std::vector<std::string> command) {
    std::vector<std::string> arguments{"--simulate=" + Scratch(".state")};
    arguments.insert(arguments.end(), faults.begin(), faults.end());
    arguments.insert(arguments.end(), command.begin(), command.end());
    return RunKavroCli(arguments);
  }
  CliRun Upgrade(const std::vector<std::string>& faults) {
    return Run(faults, {"upgrade", WriteUpgradeFile(kTwoPages)});
  }
  static void WriteChip(std::uint8_t fill, std::uint8_t lock_byte) {
    std::vector<char> state(kStateSize, static_cast<char>(fill));
    state.back() = static_cast<char>(lock_byte);
    std::ofstream(Scratch(".state"), std::ios::binary).write(state.data(), static_cast<std::streamsize>(state.size()));
  }
  static std::string Chip() { return Contents(Scratch(".state")); }
  static bool HoldsTheFileAndIsLocked() {
    const std::string chip = Chip();
    return chip.size() == kStateSize && chip.substr(0, 5) == std::string("\x01\x02\x03\x04\xFF", 5) &&
           chip.substr(0x10000, 3) == std::string("\xA5\x5A\xFF", 3) &&
           static_cast<std::uint8_t>(chip.back()) == kLocked;
  }
  static bool Locked() { return static_cast<std::uint8_t>(Chip().back()) == kLocked; }
};

TEST_F(SimulatorFaultsCliTest, NoChipOrAStuckMisoIsNotFound) {
  for (const std::vector<std::string>& fault :
       {std::vector<std::string>{"--simulate-fault", "absent"}, {"--simulate-fault=stuck-miso=0"},
        {"--simulate-fault", "stuck-miso=1"}}) {
    const CliRun upgrade = Upgrade(fault);
    EXPECT_EQ(upgrade.status, kExitDeviceOrCheckFailed) << fault.back();
    EXPECT_EQ(upgrade.out, "Can't find device!\n") << fault.back();
    for (const char* check : {"blank-check", "read"}) {
      std::vector<std::string> command{check};
      if (command[0] == "read") {
        command.push_back(Scratch(".bin"));
      }
      EXPECT_EQ(Run(fault, command).out, "Can't find device!\n") << check << " " << fault.back();
    }
    const CliRun found = Run(fault, {"check"});
    EXPECT_TRUE(found.out.starts_with("Device NOT FOUND !!!\n")) << found.out;
    EXPECT_EQ(found.status, kExitDeviceOrCheckFailed);
  }
}

TEST_F(SimulatorFaultsCliTest, CheckShowsTheSignatureTheChipGave) {
  const CliRun run = Run({"--simulate-fault", "signature=1E9601"}, {"check"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.out, "Device : Mega103   - 1E 01 01\nSignature read from the chip: 1E 96 01\n");
  const CliRun quiet = Run({"--simulate-fault", "signature=1E9601"}, {"check", "-q"});
  EXPECT_EQ(quiet.out, "Device : Mega103   - 1E 01 01\n");
  EXPECT_EQ(quiet.err, "");
}

TEST_F(SimulatorFaultsCliTest, ASignatureThatIsNotAtmelsIsTheWrongDevice) {
  const CliRun upgrade = Upgrade({"--simulate-fault", "signature=009601"});
  EXPECT_EQ(upgrade.status, kExitDeviceOrCheckFailed);
  EXPECT_EQ(upgrade.out, "Wrong device!\n");
  EXPECT_FALSE(Locked());
  const CliRun check = Run({"--simulate-fault", "signature=009601"}, {"check"});
  EXPECT_EQ(check.out, "Device : Unknown !\nSignature read from the chip: 00 96 01\n");
}

// Wherever the cable drops, the upgrade ends lost and the chip unlocked.
TEST_F(SimulatorFaultsCliTest, UnpluggedDuringTheUpgradeIsALostTarget) {
  for (const char* after : {"10", "600", "1400", "2000"}) {
    WriteChip(0xFF, kUnlocked);
    const CliRun run = Upgrade({"--simulate-fault", std::string("unplug-after=") + after});
    EXPECT_EQ(run.status, kExitDeviceOrCheckFailed) << after;
    EXPECT_TRUE(run.out.starts_with("Device lost during programming!")) << after << ": " << run.out;
    EXPECT_FALSE(Locked()) << after;
  }
}

TEST_F(SimulatorFaultsCliTest, UnpluggedDuringAReadBackIsALostTarget) {
  const CliRun blank = Run({"--simulate-fault", "unplug-after=5000"}, {"blank-check"});
  EXPECT_EQ(blank.out, "Device lost during programming!\n");
  const CliRun verify = Run({"--simulate-fault", "unplug-after=5000"}, {"verify", WriteUpgradeFile(":00000001FF\n")});
  EXPECT_EQ(verify.out, "Device lost during programming!\n");
}

TEST_F(SimulatorFaultsCliTest, ASlowChipFailsHonestlyAndAFastOneIsUpgraded) {
  const struct {
    const char* busy;
    std::uint8_t fill;  // what the chip holds before
    std::uint8_t lock_byte;
    int status;
    const char* out_start;
  } cases[] = {
      {"page=57", 0xFF, kUnlocked, kExitDeviceOrCheckFailed, "Page not written!"},
      {"lock=10", 0xFF, kUnlocked, kExitDeviceOrCheckFailed, "Device not locked!"},
      {"erase=200", 0x00, kLocked, kExitDeviceOrCheckFailed, "Error at eraseing device!"},
      // The erase of a blank chip that is cut short leaves it blank.
      {"erase=200", 0xFF, kUnlocked, kExitSuccess, "Upgrade done"},
      {"page=56,erase=112,lock=9", 0x00, kLocked, kExitSuccess, "Upgrade done"},
      {"page=0,erase=0,lock=0", 0x00, kLocked, kExitSuccess, "Upgrade done"},
  };
  for (const auto& c : cases) {
    WriteChip(c.fill, c.lock_byte);
    const CliRun run = Upgrade({"--simulate-busy", c.busy});
    EXPECT_EQ(run.status, c.status) << c.busy << ": " << run.out;
    EXPECT_TRUE(run.out.starts_with(c.out_start)) << c.busy << ": " << run.out;
    EXPECT_EQ(run.status == kExitSuccess, HoldsTheFileAndIsLocked()) << c.busy;
    if (run.status != kExitSuccess) {
      EXPECT_FALSE(Locked() && c.lock_byte == kUnlocked) << c.busy << ": a failure never locks";
    }
  }
}

}  // namespace
