// The lock of the ports reached by their registers: a lock file named for
// the port address, one program at a time, a wait that Ctrl+C ends, and the
// port opened before the lock is asked for.
#include "cables/parallel/port_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "cables/parallel/direct_io_cable.h"
#include "cables/parallel/port_registers.h"
#include "platform/interruption.h"
#include "tests/support/recording_backend.h"
#include "tests/support/temp_folder.h"

namespace {

Opening<PortBackend> OpenRecordingPort(std::uint16_t) {
  return {std::make_unique<RecordingBackend>(), std::nullopt};
}

Opening<PortBackend> RefusePort(std::uint16_t) {
  return {nullptr, Error{Error::Kind::Cable, "0x278", EPERM, {}}};
}

class PortLockTest : public ::testing::Test {
 protected:
  PortLockTest() {
    options.entry = &DirectIoCable();
    PortAddressSettings(options).address = 0x278;
    options.lock_folder = folder.Path().string();
  }

  Opening<OpenedCable> Open() { return OpenPortRegisters(DirectIoCable(), options, OpenRecordingPort); }

  TempFolder folder;
  CableOptions options;
};

TEST_F(PortLockTest, IsNamedForThePortAddressInTheLockFolder) {
  const std::filesystem::path lock = PortLockPath("/run/lock", 0x378);
  EXPECT_EQ(lock.parent_path(), "/run/lock");
  EXPECT_EQ(lock.filename(), "kavro-port-0x378.lock");
  EXPECT_EQ(std::filesystem::path(PortLockPath("/run/lock", 0xD010)).filename(), "kavro-port-0xD010.lock");
  EXPECT_EQ(CableOptions().lock_folder, SystemLockFolder());
}

TEST_F(PortLockTest, OneProgramAtATimeOnAPort) {
  {
    const Opening<OpenedCable> first = Open();
    ASSERT_FALSE(first.error) << Sentence(*first.error);
    EXPECT_TRUE(std::filesystem::exists(folder / "kavro-port-0x278.lock"));
    const Opening<OpenedCable> second = Open();
    ASSERT_TRUE(second.error);
    EXPECT_EQ(Sentence(*second.error),
              "Can't use the parallel port at 0x278 (another kavro-cli or kavro-upgrade is using it). "
              "Wait until the other program has finished, or give --wait to wait for it.");
    PortAddressSettings(options).address = 0x378;
    EXPECT_FALSE(Open().error) << "another port is another lock";
    PortAddressSettings(options).address = 0x278;
  }
  EXPECT_FALSE(Open().error) << "free again once the first went";
}

TEST_F(PortLockTest, AnInterruptionEndsTheWait) {
  const Opening<OpenedCable> held = Open();
  ASSERT_FALSE(held.error);
  options.wait_for_cable = true;
  RequestInterruption(SIGINT);
  const Opening<OpenedCable> waiting = Open();
  RequestInterruption(0);
  ASSERT_TRUE(waiting.error) << "it must not wait on";
  EXPECT_EQ(Sentence(*waiting.error),
            "Can't use the parallel port at 0x278 (the wait for the other program was "
            "interrupted). Nothing was done.");
}

TEST_F(PortLockTest, APortThatCannotBeOpenedIsExplainedAndTakesNoLock) {
  const Opening<OpenedCable> refused = OpenPortRegisters(DirectIoCable(), options, RefusePort);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->lead, "Can't reach the port registers at 0x278 directly");
  EXPECT_FALSE(std::filesystem::exists(folder / "kavro-port-0x278.lock"));
}

TEST_F(PortLockTest, ALockFolderThatIsNotThereIsSaid) {
  options.lock_folder = (folder / "absent").string();
  const Opening<OpenedCable> opened = Open();
  ASSERT_TRUE(opened.error);
  EXPECT_EQ(opened.error->kind, Error::Kind::CreateLockFile);
  EXPECT_EQ(opened.error->object, (folder / "absent" / "kavro-port-0x278.lock").string());
}

}  // namespace
