#include <gtest/gtest.h>

#include "cables/parallel/port_registers.h"

namespace {

TEST(PortAddressTest, TakesAHexadecimalRegisterThatLeavesRoomAboveIt) {
  const struct {
    const char* text;
    bool taken;
    std::uint16_t address;
  } cases[] = {
      {"0x378", true, 0x378}, {"278", true, 0x278},   {"0XD010", true, 0xD010}, {"d010", true, 0xD010},
      {"0xFFFD", true, 0xFFFD}, {"0xFFFE", false, 0}, {"0x0", false, 0},        {"", false, 0},
      {"0x", false, 0},         {"0x378h", false, 0}, {"-0x378", false, 0},     {"378 ", false, 0},
  };
  for (const auto& c : cases) {
    std::uint16_t address = 0;
    const std::optional<Error> error = ParsePortAddress(c.text, address);
    EXPECT_EQ(!error, c.taken) << "'" << c.text << "'";
    if (c.taken) {
      EXPECT_EQ(address, c.address) << c.text;
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->kind, Error::Kind::Usage);
    }
  }
}

}  // namespace
