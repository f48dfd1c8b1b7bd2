#include "line_driver.h"

void LineDriver::ClockPulse() {
  Lines(kSck);
  Lines(0x00);
}

std::uint8_t LineDriver::Exchange(std::uint8_t out) {
  std::uint8_t received = 0;
  for (int bit = 7; bit >= 0; --bit) {
    const std::uint8_t mosi = ((out >> bit) & 1) != 0 ? kMosi : 0x00;
    Lines(mosi);
    const bool miso = (target_.Read(kStatusRegister) & kMiso) != 0;
    received = static_cast<std::uint8_t>((received << 1) | (miso ? 1 : 0));
    Lines(mosi | kSck);
    Lines(mosi);
  }
  return received;
}

LineDriver::Frame LineDriver::Send(const Frame& frame) {
  Frame received{};
  for (std::size_t i = 0; i < frame.size(); ++i) {
    received[i] = Exchange(frame[i]);
  }
  return received;
}

bool LineDriver::EnterProgrammingMode() {
  HoldReset();
  WaitMs(25);
  return Send({0xAC, 0x53, 0x00, 0x00})[2] == 0x53;
}

void LineDriver::PulseReset() {
  ReleaseReset();
  WaitMs(1);
  HoldReset();
  WaitMs(25);
}

void LineDriver::LoadWord(std::uint8_t index, std::uint8_t low, std::uint8_t high) {
  Send({0x40, 0x00, index, low});
  Send({0x48, 0x00, index, high});
}

void LineDriver::ProgramPage(std::uint16_t page_number, const std::uint8_t* page) {
  for (std::uint8_t word = 0; word < 128; ++word) {
    LoadWord(word, page[2 * word], page[2 * word + 1]);
  }
  const std::uint16_t word_address = static_cast<std::uint16_t>(page_number * 128);
  Send({0x4C, static_cast<std::uint8_t>(word_address >> 8),
        static_cast<std::uint8_t>(word_address & 0xFF), 0x00});
  WaitMs(kLongWaitMs);
}

std::uint8_t LineDriver::ReadFlash(std::uint16_t word, bool high) {
  return Send({static_cast<std::uint8_t>(high ? 0x28 : 0x20), static_cast<std::uint8_t>(word >> 8),
               static_cast<std::uint8_t>(word & 0xFF), 0x00})[3];
}

std::uint8_t LineDriver::ReadEeprom(std::uint16_t address) {
  return Send({0xA0, static_cast<std::uint8_t>(address >> 8),
               static_cast<std::uint8_t>(address & 0xFF), 0x00})[3];
}
