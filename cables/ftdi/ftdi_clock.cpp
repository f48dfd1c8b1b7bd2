#include "cables/ftdi/ftdi_clock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint64_t kLegacyBaseHz = 3'000'000;
constexpr std::uint64_t kHighSpeedBaseHz = 12'000'000;
constexpr std::uint64_t kSmallestEighths = 2 * 8;
constexpr std::uint64_t kLargestEighths = 16384 * 8 - 1;
constexpr std::uint64_t kBytesPerBaud = 16;
constexpr std::uint64_t kBytesPerBit = 2;
constexpr double kMpsseHalfHz = 30'000'000.0;
constexpr std::uint32_t kLargestMpsseDivisor = 65535;
constexpr double kFullSpeedBytesPerSecond = 1e6;
constexpr double kHighSpeedBytesPerSecond = 40e6;

}  // namespace

BitbangClock ChooseBitbangClock(FtdiChipType type, std::uint32_t sck_hz) {
  const std::uint64_t base = type == FtdiChipType::kFt232R ? kLegacyBaseHz : kHighSpeedBaseHz;
  // SCK = base x 16 / (2 x divisor): the smallest divisor not above sck_hz.
  const std::uint64_t numerator = base * kBytesPerBaud * 8;
  const std::uint64_t denominator = kBytesPerBit * std::max<std::uint64_t>(sck_hz, 1);
  const std::uint64_t eighths =
      std::clamp((numerator + denominator - 1) / denominator, kSmallestEighths, kLargestEighths);
  const double baud = static_cast<double>(base * 8) / static_cast<double>(eighths);
  return {static_cast<std::uint32_t>(std::lround(baud)), baud * kBytesPerBaud / kBytesPerBit,
          baud * kBytesPerBaud};
}

MpsseClock ChooseMpsseClock(std::uint32_t sck_hz) {
  const double wanted = std::max<double>(sck_hz, 1);
  const auto divisor = static_cast<std::uint32_t>(
      std::clamp(std::ceil(kMpsseHalfHz / wanted) - 1, 0.0, static_cast<double>(kLargestMpsseDivisor)));
  return {static_cast<std::uint16_t>(divisor), kMpsseHalfHz / (1.0 + divisor)};
}

std::uint32_t SaidHz(double sck_hz) {
  // A hair of rounding left by the division is no Hz of its own.
  return static_cast<std::uint32_t>(std::ceil(sck_hz - 1e-6));
}

double UsbBytesPerSecond(FtdiChipType type) {
  return type == FtdiChipType::kFt232R ? kFullSpeedBytesPerSecond : kHighSpeedBytesPerSecond;
}
