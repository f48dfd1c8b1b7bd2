// The system's SHA-256, against the published test vectors.
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(const Sha256Digest& digest) {
  std::string hex;
  for (const std::uint8_t byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

TEST(Sha256Test, GivesThePublishedDigests) {
  const struct {
    std::string data;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    const std::optional<Sha256Digest> digest =
        Sha256(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size());
    ASSERT_TRUE(digest) << c.data.size();
    EXPECT_EQ(Hex(*digest), c.digest) << c.data.size();
  }
}

}  // namespace
