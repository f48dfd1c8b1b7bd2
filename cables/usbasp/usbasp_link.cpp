#include "cables/usbasp/usbasp_link.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cables/usbasp/usbasp_failure.h"

namespace {

constexpr std::uint8_t kLoadLow = 0x40;
constexpr std::uint8_t kLoadHigh = 0x48;
constexpr std::uint8_t kReadLow = 0x20;
constexpr std::uint8_t kReadHigh = 0x28;
constexpr std::uint8_t kReadEeprom = 0xA0;
constexpr std::uint8_t kProgrammingGroup = 0xAC;
constexpr std::uint8_t kEnable = 0x53;
constexpr std::uint8_t kPageWordMask = 0x7F;
constexpr std::uint32_t kPageBytes = 256;
// The page size the block write is told: one that every release holds in
// wIndex's low byte, and above every block sent, so that the firmware's
// page counter never runs out within a block.
constexpr std::uint16_t kToldPageSize = 255;
constexpr std::size_t kLargestWriteBlock = kToldPageSize - 1;
// What the firmware's 16-bit addresses reach without SETLONGADDRESS.
constexpr std::uint32_t kShortAddressEnd = 0x10000;
// ENABLEPROG tries 32 times, with a pulse of /RES between the tries.
constexpr std::size_t kEnableTries = 32;
constexpr unsigned kBaseTimeoutMs = 1000;
constexpr std::uint32_t kBitsPerInstruction = 32;

Error ClockRefusal(const std::string& name, std::uint32_t asked_hz, std::string reason, std::string hint) {
  Error error{Error::Kind::Cable, name, 0, std::move(reason)};
  error.lead = "Can't clock SCK at " + std::to_string(asked_hz) + " Hz on the USBasp " + name;
  error.hint = std::move(hint);
  return error;
}

// Where in flash or EEPROM a read reads, and which memory; nothing for
// another instruction.
struct ReadAt {
  bool flash;
  std::uint32_t address;
};

std::optional<ReadAt> ReadOf(const Instruction& instruction) {
  const std::uint32_t word = (static_cast<std::uint32_t>(instruction[1]) << 8) | instruction[2];
  switch (instruction[0]) {
    case kReadLow:
      return ReadAt{true, 2 * word};
    case kReadHigh:
      return ReadAt{true, 2 * word + 1};
    case kReadEeprom:
      return ReadAt{false, word};
    default:
      return std::nullopt;
  }
}

// The byte of the page buffer a load fills; nothing for another
// instruction.
std::optional<std::uint32_t> LoadOf(const Instruction& instruction) {
  if (instruction[0] != kLoadLow && instruction[0] != kLoadHigh) {
    return std::nullopt;
  }
  return 2U * (instruction[2] & kPageWordMask) + (instruction[0] == kLoadHigh ? 1U : 0U);
}

}  // namespace

std::size_t EvenBlock(std::size_t count, std::size_t largest) {
  const std::size_t blocks = (count + largest - 1) / largest;
  return (count + blocks - 1) / blocks;
}

Opening<UsbaspLink> UsbaspLink::Start(std::unique_ptr<UsbaspDevice> device, std::string name,
                                      std::uint16_t release, std::uint32_t sck_hz) {
  UsbaspFirmware firmware;
  firmware.release = release;
  std::array<std::uint8_t, 4> answer{};
  const int capabilities = device->In(UsbaspRequest::kGetCapabilities, 0, 0, answer, kBaseTimeoutMs);
  if (capabilities < 0) {
    Error error = LibusbFailure("GETCAPABILITIES", capabilities);
    error.object = name;
    return {nullptr, std::move(error)};
  }
  if (capabilities != 0 && capabilities != 4) {
    return {nullptr, UsbaspGarbage(name, "GETCAPABILITIES gave " + std::to_string(capabilities) +
                                             " bytes, not 4 or none")};
  }
  firmware.capabilities = capabilities == 4;
  const std::optional<UsbaspSck> sck = ChooseUsbaspSck(sck_hz);
  if (!sck) {
    const std::string slowest = std::to_string(SlowestUsbaspSckHz());
    return {nullptr, ClockRefusal(name, sck_hz, "its slowest is " + slowest + " Hz",
                                  "Give --sck-hz " + slowest + " or more.")};
  }
  answer.fill(0xFF);
  const int set = device->In(UsbaspRequest::kSetIspSck, sck->setting, 0, answer, kBaseTimeoutMs);
  if (set < 0) {
    Error error = LibusbFailure("SETISPSCK", set);
    error.object = name;
    return {nullptr, std::move(error)};
  }
  if (set > 1 || (set == 1 && answer[0] != 0)) {
    return {nullptr, UsbaspGarbage(name, "SETISPSCK gave " + std::to_string(set) + " bytes, not its one 0")};
  }
  firmware.sets_clock = set == 1;
  firmware.long_addresses = firmware.sets_clock || firmware.capabilities || release >= 0x0102;
  firmware.known_blocks = firmware.capabilities || (release >= 0x0101 && release <= 0x0104);
  if (!firmware.sets_clock && sck_hz < kUsbaspFixedSckHz) {
    return {nullptr,
            ClockRefusal(name, sck_hz,
                         "its firmware " + UsbaspRelease(release) + " sets no clock: it runs at " +
                             std::to_string(kUsbaspFixedSckHz) + " Hz, " + std::to_string(kUsbaspJumperSckHz) +
                             " Hz with its slow-clock jumper set",
                         "Program the USBasp with its 2011 firmware (1.04), which sets its clock, or give "
                         "--sck-hz " +
                             std::to_string(kUsbaspFixedSckHz) +
                             " where the target's crystal runs at 1.5 MHz or more.")};
  }
  const std::uint32_t clock = firmware.sets_clock ? sck->hz : kUsbaspFixedSckHz;
  return {std::unique_ptr<UsbaspLink>(new UsbaspLink(std::move(device), std::move(name), firmware, clock)),
          std::nullopt};
}

UsbaspLink::UsbaspLink(std::unique_ptr<UsbaspDevice> device, std::string name, UsbaspFirmware firmware,
                       std::uint32_t sck_hz)
    : device_(std::move(device)), name_(std::move(name)), firmware_(firmware), sck_hz_(sck_hz) {}

UsbaspLink::~UsbaspLink() {
  // A failure now has no command left to report it.
  if (connected_) {
    SetLines(LineState::kReleased);
  }
}

void UsbaspLink::SetLines(LineState state) {
  const bool held = state == LineState::kAllLow || state == LineState::kHeld;
  if (held == connected_) {
    return;
  }
  std::array<std::uint8_t, 4> answer{};
  // Taken as done whatever the answer: a device gone holds no line, and one
  // that is there acts on the request before it answers.
  Request(held ? UsbaspRequest::kConnect : UsbaspRequest::kDisconnect, 0, 0, answer, 1);
  connected_ = held;
  long_mode_ = false;
  firmware_address_.reset();
}

void UsbaspLink::Send(std::span<const Instruction> instructions) { Run(instructions, nullptr); }

void UsbaspLink::Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) {
  Run(instructions, &take);
}

std::optional<Error> UsbaspLink::TakeFailure() { return std::exchange(failure_, std::nullopt); }

std::string UsbaspLink::Describe() const {
  std::string described = "firmware " + UsbaspRelease(firmware_.release);
  if (firmware_.sets_clock) {
    described += ", SCK at " + std::to_string(sck_hz_) + " Hz";
  } else {
    described += " (no clock setting), SCK at its fixed " + std::to_string(sck_hz_) + " Hz";
  }
  described += " (" + std::to_string(kUsbaspJumperSckHz) + " Hz with its slow-clock jumper set)";
  described += firmware_.known_blocks ? ", pages loaded by its block write"
                                      : ", every instruction by TRANSMIT";
  return described;
}

void UsbaspLink::Run(std::span<const Instruction> batch, const ReplyTaker* take) {
  stopped_ = false;
  failed_in_batch_ = false;
  std::size_t at = 0;
  while (at < batch.size() && !stopped_ && !failed_in_batch_ && connected_) {
    std::size_t handled = 0;
    if (batch[at][0] == kProgrammingGroup && batch[at][1] == kEnable) {
      handled = Enable(at, take);
    } else if (firmware_.known_blocks && LoadOf(batch[at])) {
      handled = Loads(batch, at, take);
    } else if (firmware_.known_blocks && ReadOf(batch[at])) {
      handled = Reads(batch, at, take);
    }
    if (handled == 0 && !failed_in_batch_) {
      handled = Transmit(batch[at], at, take);
    }
    at += handled;
  }
  // What was not sent reads as MISO low.
  for (; at < batch.size() && !stopped_; ++at) {
    Hand(at, Reply{}, take);
  }
}

bool UsbaspLink::Hand(std::size_t index, const Reply& reply, const ReplyTaker* take) {
  if (take != nullptr && !(*take)(index, reply)) {
    stopped_ = true;
  }
  return !stopped_;
}

std::size_t UsbaspLink::Enable(std::size_t at, const ReplyTaker* take) {
  std::array<std::uint8_t, 1> answer{};
  if (!Request(UsbaspRequest::kEnableProg, 0, 0, answer, kEnableTries * 2)) {
    return 0;
  }
  if (answer[0] != kEnableSucceeded && answer[0] != kEnableFailed) {
    Garbage("ENABLEPROG gave " + std::to_string(answer[0]) + ", neither 0 nor 1");
    return 0;
  }
  Reply reply{};
  if (answer[0] == kEnableSucceeded) {
    reply[2] = kEnable;
  }
  Hand(at, reply, take);
  return 1;
}

std::size_t UsbaspLink::Loads(std::span<const Instruction> batch, std::size_t at, const ReplyTaker* take) {
  std::vector<std::uint8_t> bytes;
  const std::uint32_t first = *LoadOf(batch[at]);
  for (std::size_t i = at; i < batch.size() && first + bytes.size() < kPageBytes; ++i) {
    const std::optional<std::uint32_t> load = LoadOf(batch[i]);
    if (!load || *load != first + bytes.size()) {
      break;
    }
    bytes.push_back(batch[i][3]);
  }
  const std::size_t block = EvenBlock(bytes.size(), kLargestWriteBlock);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const std::size_t count = std::min(block, bytes.size() - sent);
    std::uint16_t value = 0;
    // Only the byte's place in the page counts: the loads carry no page.
    const auto offset = static_cast<std::uint32_t>(first + sent);
    const bool in_place = long_mode_ && firmware_address_ && (*firmware_address_ & 0xFF) == offset;
    if (!in_place && !Place(offset, value)) {
      break;
    }
    const auto flags = static_cast<std::uint16_t>(kBlockFirst << 8);
    if (!Write(value, static_cast<std::uint16_t>(flags | kToldPageSize),
               std::span(bytes).subspan(sent, count))) {
      return sent;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!Hand(at + sent + i, Reply{}, take)) {
        return sent + i + 1;
      }
    }
    sent += count;
  }
  return sent;
}

std::size_t UsbaspLink::Reads(std::span<const Instruction> batch, std::size_t at, const ReplyTaker* take) {
  const ReadAt start = *ReadOf(batch[at]);
  std::size_t run = 1;
  while (at + run < batch.size()) {
    const std::optional<ReadAt> next = ReadOf(batch[at + run]);
    if (!next || next->flash != start.flash || next->address != start.address + run) {
      break;
    }
    ++run;
  }
  if (run == 1) {
    // A read alone costs a TRANSMIT what a block of one costs, and needs
    // no address set.
    return 0;
  }
  const std::size_t block = EvenBlock(run, kLargestReadBlock);
  std::vector<std::uint8_t> bytes;
  std::size_t done = 0;
  while (done < run) {
    const auto address = static_cast<std::uint32_t>(start.address + done);
    std::size_t count = std::min(block, run - done);
    std::uint16_t value = 0;
    if (!Place(address, value)) {
      return done;
    }
    if (!long_mode_) {
      // The oldest firmware counts in 16 bits: a block ends below 64 KiB.
      count = std::min<std::size_t>(count, kShortAddressEnd - address);
    }
    bytes.assign(count, 0);
    if (!Request(start.flash ? UsbaspRequest::kReadFlash : UsbaspRequest::kReadEeprom, value, 0, bytes, count)) {
      return done;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!Hand(at + done + i, Reply{0, 0, 0, bytes[i]}, take)) {
        return done + i + 1;
      }
    }
    done += count;
  }
  return done;
}

std::size_t UsbaspLink::Transmit(const Instruction& instruction, std::size_t at, const ReplyTaker* take) {
  Reply reply{};
  if (!Request(UsbaspRequest::kTransmit, static_cast<std::uint16_t>(instruction[1] << 8 | instruction[0]),
               static_cast<std::uint16_t>(instruction[3] << 8 | instruction[2]), reply, 1)) {
    return 0;
  }
  Hand(at, reply, take);
  return 1;
}

bool UsbaspLink::Place(std::uint32_t address, std::uint16_t& wvalue) {
  wvalue = 0;
  if (long_mode_ && firmware_address_ == address) {
    return true;
  }
  if (!long_mode_ && address < kShortAddressEnd) {
    wvalue = static_cast<std::uint16_t>(address);
    return true;
  }
  if (!firmware_.long_addresses) {
    return false;
  }
  std::array<std::uint8_t, 4> none{};
  // It answers no byte; from now on until the next connect the firmware
  // takes no wValue, only its own address.
  const int result = device_->In(UsbaspRequest::kSetLongAddress, static_cast<std::uint16_t>(address & 0xFFFF),
                                 static_cast<std::uint16_t>(address >> 16), none, TimeoutMs(0));
  long_mode_ = true;
  if (result < 0) {
    firmware_address_.reset();
    Keep(UsbaspFailureInUse(name_, LibusbFailure("SETLONGADDRESS", result)));
    return false;
  }
  firmware_address_ = address;
  return true;
}

bool UsbaspLink::Request(UsbaspRequest request, std::uint16_t value, std::uint16_t index,
                         std::span<std::uint8_t> in, std::size_t instructions) {
  const int result = device_->In(request, value, index, in, TimeoutMs(instructions));
  const char* name = UsbaspRequestName(request);
  const bool moves_address = request == UsbaspRequest::kReadFlash || request == UsbaspRequest::kReadEeprom;
  if (result < 0) {
    if (moves_address) {
      firmware_address_.reset();
    }
    Keep(UsbaspFailureInUse(name_, LibusbFailure(name, result)));
    return false;
  }
  const bool sized = request == UsbaspRequest::kConnect || request == UsbaspRequest::kDisconnect
                         ? true
                         : static_cast<std::size_t>(result) == in.size();
  if (!sized) {
    if (moves_address) {
      firmware_address_.reset();
    }
    Garbage(std::string(name) + " gave " + std::to_string(result) + " bytes, not " + std::to_string(in.size()));
    return false;
  }
  if (firmware_address_ && moves_address) {
    *firmware_address_ += static_cast<std::uint32_t>(in.size());
  }
  return true;
}

bool UsbaspLink::Write(std::uint16_t value, std::uint16_t index, std::span<const std::uint8_t> out) {
  const int result = device_->Out(UsbaspRequest::kWriteFlash, value, index, out, TimeoutMs(out.size()));
  if (result < 0 || static_cast<std::size_t>(result) != out.size()) {
    firmware_address_.reset();
  }
  if (result < 0) {
    Keep(UsbaspFailureInUse(name_, LibusbFailure("WRITEFLASH", result)));
    return false;
  }
  if (static_cast<std::size_t>(result) != out.size()) {
    Garbage("WRITEFLASH took " + std::to_string(result) + " bytes, not " + std::to_string(out.size()));
    return false;
  }
  if (firmware_address_) {
    *firmware_address_ += static_cast<std::uint32_t>(out.size());
  }
  return true;
}

void UsbaspLink::Keep(Error error) {
  failed_in_batch_ = true;
  if (!failure_) {
    failure_ = std::move(error);
  }
}

void UsbaspLink::Garbage(const std::string& what) { Keep(UsbaspGarbage(name_, what)); }

// Long enough for the request's instructions at the slowest clock the
// firmware may run (its jumper's), twice over, and the USB frames.
unsigned UsbaspLink::TimeoutMs(std::size_t instructions) const {
  const std::uint32_t slowest = std::min(sck_hz_, kUsbaspJumperSckHz);
  const std::uint64_t clocking_ms = instructions * kBitsPerInstruction * 1000 / slowest;
  return static_cast<unsigned>(kBaseTimeoutMs + 2 * (clocking_ms + instructions / 8 + 2));
}
