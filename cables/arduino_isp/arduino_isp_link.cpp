#include "cables/arduino_isp/arduino_isp_link.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cables/arduino_isp/stk500.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/waits.h"

namespace {

constexpr std::uint8_t kLoadLow = 0x40;
constexpr std::uint8_t kLoadHigh = 0x48;
constexpr std::uint8_t kWritePage = 0x4C;
constexpr std::uint8_t kReadFlashLow = 0x20;
constexpr std::uint8_t kReadFlashHigh = 0x28;
constexpr std::uint8_t kReadEeprom = 0xA0;
constexpr std::uint8_t kProgrammingGroup = 0xAC;
constexpr std::uint8_t kEnable = 0x53;
constexpr std::uint8_t kEnableEchoPosition = 2;
constexpr Instruction kReadSignatureByte0{0x30, 0x00, 0x00, 0x00};
// The sketch's buffer, and so its longest read-page.
constexpr std::size_t kMostBytesPerCommand = 256;

std::uint16_t AddressOf(const Instruction& instruction) {
  return static_cast<std::uint16_t>(instruction[1] << 8 | instruction[2]);
}

// A page's loads in order, low byte first, then its commit at its start.
bool IsWholePage(std::span<const Instruction> batch) {
  if (batch.size() != 2 * kWordsPerPage + 1) {
    return false;
  }
  for (std::uint32_t word = 0; word < kWordsPerPage; ++word) {
    const Instruction& low = batch[2 * word];
    const Instruction& high = batch[2 * word + 1];
    if (low[0] != kLoadLow || low[2] != word || high[0] != kLoadHigh || high[2] != word) {
      return false;
    }
  }
  const Instruction& commit = batch.back();
  return commit[0] == kWritePage && AddressOf(commit) % kWordsPerPage == 0;
}

bool IsEnable(const Instruction& instruction) {
  return instruction[0] == kProgrammingGroup && instruction[1] == kEnable;
}

// What a signature read gives where no chip drives MISO.
bool Undriven(std::uint8_t byte) { return byte == 0x00 || byte == 0xFF; }

// How many instructions from `first` read flash bytes from a word's low
// one on, word after word: an even number, at most a read-page's.
std::size_t FlashRun(std::span<const Instruction> instructions, std::size_t first) {
  const std::uint32_t word = AddressOf(instructions[first]);
  std::size_t count = 0;
  while (first + count < instructions.size() && count < kMostBytesPerCommand) {
    const Instruction& read = instructions[first + count];
    const std::uint32_t expected_word = word + static_cast<std::uint32_t>(count / 2);
    if (read[0] != (count % 2 == 0 ? kReadFlashLow : kReadFlashHigh) || expected_word > 0xFFFF ||
        AddressOf(read) != expected_word) {
      break;
    }
    ++count;
  }
  return count & ~std::size_t{1};
}

// How many read EEPROM bytes one after another from an even address on.
std::size_t EepromRun(std::span<const Instruction> instructions, std::size_t first) {
  const std::uint32_t address = AddressOf(instructions[first]);
  if (address % 2 != 0) {
    return 0;
  }
  std::size_t count = 0;
  while (first + count < instructions.size() && count < kMostBytesPerCommand) {
    const Instruction& read = instructions[first + count];
    if (read[0] != kReadEeprom || AddressOf(read) != address + count) {
      break;
    }
    ++count;
  }
  return count;
}

}  // namespace

ArduinoIspLink::ArduinoIspLink(std::unique_ptr<IspSketch> sketch) : sketch_(std::move(sketch)) {}

// A failure now has no command left to report it.
ArduinoIspLink::~ArduinoIspLink() {
  Settle();
  if (programming_) {
    sketch_->Command(std::array<std::uint8_t, 1>{stk500::kLeaveProgramming});
  }
}

void ArduinoIspLink::SetLines(LineState state) {
  Settle();
  const bool held = state == LineState::kAllLow || state == LineState::kHeld;
  if (held && !programming_) {
    programming_ = sketch_->Command(std::array<std::uint8_t, 1>{stk500::kEnterProgramming});
  } else if (!held && programming_) {
    sketch_->Command(std::array<std::uint8_t, 1>{stk500::kLeaveProgramming});
    programming_ = false;
  }
}

void ArduinoIspLink::Send(std::span<const Instruction> instructions) {
  Settle();
  if (IsWholePage(instructions)) {
    ProgramPage(instructions);
    return;
  }
  for (const Instruction& instruction : instructions) {
    Universal(instruction);
  }
}

void ArduinoIspLink::Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) {
  Settle();
  for (std::size_t i = 0; i < instructions.size();) {
    bool stopped = false;
    if (const std::size_t handled = ReadRun(instructions, i, take, stopped); handled > 0) {
      if (stopped) {
        return;
      }
      i += handled;
      continue;
    }
    const Instruction& instruction = instructions[i];
    const Reply reply = IsEnable(instruction) ? Enable(instruction) : Reply{0, 0, 0, Universal(instruction)};
    if (!take(i, reply)) {
      return;
    }
    ++i;
  }
}

std::optional<Error> ArduinoIspLink::TakeFailure() { return sketch_->TakeFailure(); }

// The posted page's reply came after the sketch's commit delay at the
// earliest: the chip may still be busy for the rest of its wait, and
// anything sent meanwhile (even a read) can spoil the page.
void ArduinoIspLink::Settle() {
  if (!page_posted_) {
    return;
  }
  page_posted_ = false;
  if (sketch_->Collect({})) {
    if (const std::uint32_t chip_ms = PageWriteWaitMs(TimingClass); chip_ms > kSketchCommitMs) {
      DelayMs(chip_ms - kSketchCommitMs);
    }
  }
}

std::uint8_t ArduinoIspLink::Universal(const Instruction& instruction) {
  const std::array<std::uint8_t, 5> command{stk500::kUniversal, instruction[0], instruction[1],
                                            instruction[2], instruction[3]};
  std::array<std::uint8_t, 1> fourth{};
  return sketch_->Command(command, fourth) ? fourth[0] : 0;
}

bool ArduinoIspLink::LoadAddress(std::uint16_t word_address) {
  return sketch_->Command(std::array<std::uint8_t, 3>{stk500::kLoadAddress,
                                                      static_cast<std::uint8_t>(word_address & 0xFF),
                                                      static_cast<std::uint8_t>(word_address >> 8)});
}

// The reply is collected by the next call: the chip's wait runs meanwhile.
void ArduinoIspLink::ProgramPage(std::span<const Instruction> page) {
  if (!LoadAddress(AddressOf(page.back()))) {
    return;
  }
  std::vector<std::uint8_t> command{stk500::kProgramPage, static_cast<std::uint8_t>(kPageSize >> 8),
                                    static_cast<std::uint8_t>(kPageSize & 0xFF), stk500::kFlashMemory};
  for (std::size_t i = 0; i + 1 < page.size(); ++i) {
    command.push_back(page[i][3]);
  }
  page_posted_ = sketch_->Post(command);
}

Reply ArduinoIspLink::Enable(const Instruction& instruction) {
  const std::uint8_t fourth = Universal(instruction);
  const std::uint8_t signature = Universal(kReadSignatureByte0);
  Reply reply{0, 0, 0, fourth};
  reply[kEnableEchoPosition] = Undriven(signature) ? 0x00 : kEnable;
  return reply;
}

std::size_t ArduinoIspLink::ReadRun(std::span<const Instruction> instructions, std::size_t first,
                                    const ReplyTaker& take, bool& stopped) {
  const Instruction& start = instructions[first];
  const bool flash = start[0] == kReadFlashLow;
  std::size_t count = 0;
  if (flash) {
    count = FlashRun(instructions, first);
  } else if (start[0] == kReadEeprom) {
    count = EepromRun(instructions, first);
  }
  if (count < 2) {
    return 0;
  }
  const std::uint16_t address = AddressOf(start);
  std::vector<std::uint8_t> bytes(count, 0);
  if (LoadAddress(flash ? address : static_cast<std::uint16_t>(address / 2))) {
    const std::array<std::uint8_t, 4> command{stk500::kReadPage, static_cast<std::uint8_t>(count >> 8),
                                              static_cast<std::uint8_t>(count & 0xFF),
                                              flash ? stk500::kFlashMemory : stk500::kEepromMemory};
    if (!sketch_->Command(command, bytes)) {
      std::fill(bytes.begin(), bytes.end(), 0);
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!take(first + i, Reply{0, 0, 0, bytes[i]})) {
      stopped = true;
      return i + 1;
    }
  }
  return count;
}
