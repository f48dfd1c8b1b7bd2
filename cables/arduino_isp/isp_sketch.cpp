#include "cables/arduino_isp/isp_sketch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cables/arduino_isp/isp_failures.h"
#include "cables/arduino_isp/stk500.h"

namespace {

// A byte on the wire: start bit, eight data bits, stop bit.
constexpr std::uint32_t kBitsPerByte = 10;
// After a sync answered, replies to earlier tries still on their way
// arrive within this long.
constexpr std::uint32_t kQuietAfterSyncMs = 50;
// A boot loader that answered leaves for the sketch after a second without
// a command.
constexpr std::uint32_t kBootLoaderGivesWayMs = 1500;

std::uint32_t Elapsed(Clock& clock, std::uint32_t since) { return clock.Milliseconds() - since; }

}  // namespace

IspSketch::IspSketch(std::unique_ptr<SerialPort> port, std::string name, std::uint32_t baud, Clock& clock)
    : port_(std::move(port)), name_(std::move(name)), baud_(baud), clock_(clock) {}

std::uint32_t IspSketch::WireMs(std::size_t bytes) const {
  return static_cast<std::uint32_t>(bytes * kBitsPerByte * 1000 / baud_);
}

std::uint32_t IspSketch::TransferMs(std::size_t bytes) const {
  return static_cast<std::uint32_t>((bytes * kBitsPerByte * 1000 + baud_ - 1) / baud_);
}

int IspSketch::Receive(std::span<std::uint8_t> destination, std::uint32_t limit_ms) {
  const std::uint32_t start = clock_.Milliseconds();
  std::size_t filled = 0;
  while (filled < destination.size()) {
    std::size_t count = 0;
    if (const int error_number = port_->Read(destination.subspan(filled), count); error_number != 0) {
      return error_number;
    }
    filled += count;
    if (count == 0) {
      if (Elapsed(clock_, start) > limit_ms) {
        return ETIMEDOUT;
      }
      // The bytes still missing cannot all be here before they have had
      // their time on the wire.
      clock_.Sleep(std::max<std::uint32_t>(1, WireMs(destination.size() - filled)));
    }
  }
  return 0;
}

void IspSketch::Drain() {
  std::array<std::uint8_t, 64> stale{};
  std::size_t count = 0;
  while (port_->Read(stale, count) == 0 && count > 0) {
  }
}

// Drops what comes until nothing has for `quiet_ms`; a board that never
// stops talking is left to the sign-on to refuse.
void IspSketch::WaitForQuiet(std::uint32_t quiet_ms) {
  const std::uint32_t start = clock_.Milliseconds();
  std::array<std::uint8_t, 1> late{};
  while (Elapsed(clock_, start) < kBoardStartMs && Receive(late, quiet_ms) == 0) {
  }
}

// One request at a time until one is answered in sync; the boot loader,
// or a board at another baud rate, answers nothing or noise meanwhile.
bool IspSketch::Synchronise() {
  const std::uint32_t start = clock_.Milliseconds();
  const std::array<std::uint8_t, 2> request{stk500::kGetSync, stk500::kCrcEop};
  while (Elapsed(clock_, start) < kBoardStartMs) {
    Drain();
    if (const int error_number = port_->Write(request); error_number != 0) {
      Break(IspPortFailureInUse(name_, error_number));
      return false;
    }
    std::array<std::uint8_t, 2> reply{};
    const int error_number = Receive(reply, kSyncReplyMs);
    if (error_number == 0 && reply[0] == stk500::kInSync && reply[1] == stk500::kOk) {
      // Later replies to earlier tries are not the next command's.
      WaitForQuiet(kQuietAfterSyncMs);
      return true;
    }
    if (error_number != 0 && error_number != ETIMEDOUT) {
      Break(IspPortFailureInUse(name_, error_number));
      return false;
    }
  }
  Break(NoBoardAnswers(name_));
  return false;
}

// The sketch's sign-on: nothing, or why the board is not the sketch.
std::optional<Error> IspSketch::SignOn() {
  const std::array<std::uint8_t, 1> sign_on{stk500::kGetSignOn};
  std::array<std::uint8_t, sizeof stk500::kSketchSignOn - 1> said{};
  if (!Command(sign_on, said)) {
    std::optional<Error> failure = TakeFailure();
    if (failure && failure->error_number == 0) {
      return NotTheIspSketch(name_, "");
    }
    if (failure && failure->error_number == ETIMEDOUT) {
      return NoBoardAnswers(name_);
    }
    return failure;
  }
  if (std::memcmp(said.data(), stk500::kSketchSignOn, said.size()) != 0) {
    return NotTheIspSketch(name_, std::string(said.begin(), said.end()));
  }
  return std::nullopt;
}

std::optional<Error> IspSketch::Start() {
  if (!Synchronise()) {
    return TakeFailure();
  }
  // A boot loader speaks STK500 too (an Uno's, at 115200): it answers the
  // sync but not as the sketch, and gives way to the sketch once nothing
  // has come for a while. The port's own failures are final.
  if (std::optional<Error> refused = SignOn()) {
    if (refused->error_number != 0) {
      return refused;
    }
    broken_.reset();
    WaitForQuiet(kBootLoaderGivesWayMs);
    if (!Synchronise()) {
      return TakeFailure();
    }
    if (std::optional<Error> again = SignOn()) {
      return again;
    }
  }
  std::array<std::uint8_t, 1> major{};
  std::array<std::uint8_t, 1> minor{};
  if (!Command(std::array<std::uint8_t, 2>{stk500::kGetParameter, stk500::kSoftwareMajor}, major) ||
      !Command(std::array<std::uint8_t, 2>{stk500::kGetParameter, stk500::kSoftwareMinor}, minor)) {
    return TakeFailure();
  }
  version_ = std::to_string(major[0]) + "." + std::to_string(minor[0]);
  // The STK500's code of the ATmega103, no polling, self-timed writes;
  // page 256, EEPROM 4096, flash 131072 bytes.
  std::array<std::uint8_t, 1 + stk500::kSetDeviceBytes> device{
      stk500::kSetDevice, 0xB1, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0xFF, 0xFF,
      0xFF,               0xFF, 0x01, 0x00, 0x10, 0x00, 0x00, 0x02, 0x00, 0x00};
  if (!Command(device)) {
    return TakeFailure();
  }
  return std::nullopt;
}

bool IspSketch::Post(std::span<const std::uint8_t> command) {
  if (broken_) {
    told_ = false;
    return false;
  }
  std::vector<std::uint8_t> framed(command.begin(), command.end());
  framed.push_back(stk500::kCrcEop);
  if (const int error_number = port_->Write(framed); error_number != 0) {
    Break(IspPortFailureInUse(name_, error_number));
    return false;
  }
  posted_bytes_ = framed.size();
  return true;
}

bool IspSketch::Collect(std::span<std::uint8_t> body) {
  if (broken_) {
    told_ = false;
    return false;
  }
  // The command's bytes, the reply's and the sketch's own work (a page of
  // SPI, its commit delay) have all had their time.
  const std::uint32_t limit = TransferMs(posted_bytes_ + body.size() + 2) + kReplySlackMs;
  std::array<std::uint8_t, 1> edge{};
  const auto fail = [this](int error_number) {
    Break(error_number == ETIMEDOUT ? IspBoardSilent(name_) : IspPortFailureInUse(name_, error_number));
    return false;
  };
  if (const int error_number = Receive(edge, limit); error_number != 0) {
    return fail(error_number);
  }
  if (edge[0] != stk500::kInSync) {
    Break(IspBoardOutOfTurn(name_, edge[0], stk500::kInSync));
    return false;
  }
  if (const int error_number = Receive(body, limit); error_number != 0) {
    return fail(error_number);
  }
  if (const int error_number = Receive(edge, limit); error_number != 0) {
    return fail(error_number);
  }
  if (edge[0] != stk500::kOk) {
    Break(IspBoardOutOfTurn(name_, edge[0], stk500::kOk));
    return false;
  }
  return true;
}

void IspSketch::Break(Error failure) {
  broken_ = std::move(failure);
  told_ = false;
}

std::optional<Error> IspSketch::TakeFailure() {
  if (!broken_ || told_) {
    return std::nullopt;
  }
  told_ = true;
  return broken_;
}
