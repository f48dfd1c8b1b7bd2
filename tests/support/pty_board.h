#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/virtual_clock.h"
#include "tests/support/fake_isp_sketch.h"

// A pseudo-terminal whose far end is the fake sketch: the cable opens its
// other end as the serial port it is, and Pump carries bytes between the
// two on the virtual clock. HangUp closes the far end, as unplugging the
// board does.
class PtyBoard {
 public:
  PtyBoard(FakeIspSketch& sketch, VirtualClock& clock) : sketch_(sketch), clock_(clock) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      path_ = ptsname(master_);
    }
  }
  PtyBoard(const PtyBoard&) = delete;
  PtyBoard& operator=(const PtyBoard&) = delete;
  ~PtyBoard() { HangUp(); }

  const std::string& Path() const { return path_; }

  // What the host wrote is heard now; the board works until `until_us`;
  // what it replied by then is written back.
  void Pump(std::uint64_t until_us) {
    if (master_ < 0) {
      return;
    }
    std::uint8_t buffer[512];
    for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;) {
      sketch_.Hear(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)), clock_.Microseconds());
    }
    sketch_.RunUntil(until_us);
    if (clock_.Microseconds() < until_us) {
      clock_.Advance(until_us - clock_.Microseconds());
    }
    const std::vector<std::uint8_t> arrived = sketch_.TakeArrived(clock_.Microseconds());
    if (!arrived.empty() && write(master_, arrived.data(), arrived.size()) < 0) {
      HangUp();
    }
    if (hang_up_after_commands != 0 && sketch_.commands >= hang_up_after_commands) {
      HangUp();
    }
  }

  void HangUp() {
    if (master_ >= 0) {
      close(master_);
      master_ = -1;
    }
  }

  int hang_up_after_commands = 0;

 private:
  FakeIspSketch& sketch_;
  VirtualClock& clock_;
  int master_ = -1;
  std::string path_;
};
