#include "platform/descriptor_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

namespace {

// Standard output's failures show only once the result is out; each is
// reported with its reason.
TEST(DescriptorOutputTest, KeepsTheFirstFailedWriteForTheEnd) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const struct {
    int fd;
    int error_number;
  } cases[] = {{full, ENOSPC}, {-1, EBADF}};
  for (const auto& c : cases) {
    DescriptorOutput buffer(c.fd);
    std::ostream out(&buffer);
    out << "Upgrade done: 1 page written, device locked." << std::endl;
    out << std::string(20000, 'x');
    const std::optional<Error> error = buffer.Finish();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Error::Kind::WriteOutput);
    EXPECT_EQ(error->error_number, c.error_number);
  }
  close(full);
}

TEST(DescriptorOutputTest, WritesEverythingInOrder) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    DescriptorOutput buffer(ends[1]);
    std::ostream out(&buffer);
    out << "Device Blank" << '\n' << 42;
    EXPECT_FALSE(buffer.Finish());
  }
  close(ends[1]);
  char text[32] = {};
  EXPECT_EQ(read(ends[0], text, sizeof text), 15);
  EXPECT_STREQ(text, "Device Blank\n42");
  close(ends[0]);
}

}  // namespace
