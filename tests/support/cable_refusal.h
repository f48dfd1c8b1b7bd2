#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cables/cable.h"
#include "platform/error.h"

// The sentence with which the cable that `options` choose refuses to open,
// or "opened"; a test failure unless it refused as a cable of its own kind.
inline std::string CableRefusal(const CableOptions& options) {
  const Opening<Cable> cable = Cable::Open(options);
  EXPECT_FALSE(cable.opened);
  if (!cable.error) {
    return "opened";
  }
  EXPECT_EQ(cable.error->kind, Error::Kind::Cable);
  return Sentence(*cable.error);
}
