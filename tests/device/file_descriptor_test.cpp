#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <utility>

namespace {

bool IsOpenInTheProcess(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptorTest, ClosesWhatItOwnsExactlyOnce) {
  int fd = -1;
  {
    FileDescriptor first(open("/dev/null", O_RDONLY | O_CLOEXEC));
    fd = first.Get();
    ASSERT_TRUE(first.IsOpen());
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.Get(), fd);
    EXPECT_TRUE(IsOpenInTheProcess(fd)) << "moving does not close";
  }
  EXPECT_FALSE(IsOpenInTheProcess(fd)) << "the owner closed it on leaving";
}

TEST(FileDescriptorTest, CloseNowReportsAndLeavesNothingToClose) {
  FileDescriptor file(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int fd = file.Get();
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(IsOpenInTheProcess(fd));
  EXPECT_TRUE(file.Close()) << "nothing left to close";
}

}  // namespace
