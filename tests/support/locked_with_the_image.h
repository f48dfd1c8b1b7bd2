#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "device/memory_images.h"
#include "sim/simulated_target.h"

// After an upgrade: the chip locked, both lock bits programmed, and once
// unlocked (as it is left) its flash exactly FlashImage.
inline void ExpectLockedWithTheImage(SimulatedTarget& target) {
  EXPECT_EQ(target.LockBits() & 0x06, 0);
  target.SetLockBits(0xFF);
  EXPECT_TRUE(std::equal(FlashImage, FlashImage + FlashSize, target.Flash().begin()));
}
