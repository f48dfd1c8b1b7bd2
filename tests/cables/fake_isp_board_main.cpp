// A board of our own running the ISP sketch on the simulated chip, in real
// time, at the far end of a pseudo-terminal: for kavro-cli.exe under Wine,
// which opens the terminal as a COM port.
//
//   kavro_fake_isp_board LINK
//
// Makes LINK a symbolic link to the terminal, prints "ready", and serves
// until its standard input closes; it prints "busy" once a program has had
// kBusyCommands commands carried out since the board's reset, so that a
// test can unplug it in the middle of one. The board resets when bytes come after
// the terminal was closed or before it was ever opened, as it would at the
// opening.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_isp_sketch.h"

namespace {

constexpr int kBusyCommands = 20;

std::uint64_t RealMicroseconds(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kavro_fake_isp_board LINK\n");
    return 2;
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || symlink(ptsname(master), argv[1]) != 0) {
    std::perror("kavro_fake_isp_board");
    return 1;
  }
  VirtualClock clock;
  SimulatedTarget target(clock, 0);
  FakeIspSketch sketch(clock, target, 19200, 1000);
  const auto start = std::chrono::steady_clock::now();
  bool closed = true;  // no program has the terminal open
  bool told_busy = false;
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    pollfd watched[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    poll(watched, 2, 1);
    if ((watched[1].revents & (POLLIN | POLLHUP)) != 0) {
      break;
    }
    if (const std::uint64_t now = RealMicroseconds(start); clock.Microseconds() < now) {
      clock.Advance(now - clock.Microseconds());
    }
    std::uint8_t buffer[512];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      if (closed) {
        sketch.Reset();
        closed = false;
        told_busy = false;
      }
      sketch.Hear(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)), clock.Microseconds());
    } else if ((watched[0].revents & POLLHUP) != 0) {
      closed = true;
    }
    sketch.RunUntil(clock.Microseconds());
    if (!told_busy && sketch.commands >= kBusyCommands) {
      std::printf("busy\n");
      std::fflush(stdout);
      told_busy = true;
    }
    const std::vector<std::uint8_t> arrived = sketch.TakeArrived(RealMicroseconds(start));
    if (!arrived.empty() && write(master, arrived.data(), arrived.size()) < 0) {
      closed = true;
    }
  }
  unlink(argv[1]);
  return 0;
}
