#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "cables/spidev/spi_bus.h"
#include "platform/file_descriptor.h"

namespace {

// The driver's buffer when its module parameter cannot be read: its default.
constexpr std::size_t kDefaultBufferBytes = 4096;
constexpr const char* kBufferParameter = "/sys/module/spidev/parameters/bufsiz";

class SpidevBus final : public SpiBus {
 public:
  explicit SpidevBus(FileDescriptor node) : node_(std::move(node)) {}

  int SetMode0() override {
    std::uint8_t mode = SPI_MODE_0;
    if (ioctl(node_.Get(), SPI_IOC_WR_MODE, &mode) != 0) {
      return errno;
    }
    if (ioctl(node_.Get(), SPI_IOC_RD_MODE, &mode) != 0) {
      return errno;
    }
    return (mode & (SPI_CPHA | SPI_CPOL | SPI_LSB_FIRST)) == 0 ? 0 : EINVAL;
  }

  int SetEightBitWords() override {
    std::uint8_t bits = 8;
    if (ioctl(node_.Get(), SPI_IOC_WR_BITS_PER_WORD, &bits) != 0) {
      return errno;
    }
    if (ioctl(node_.Get(), SPI_IOC_RD_BITS_PER_WORD, &bits) != 0) {
      return errno;
    }
    // The driver reads 0 as 8.
    return bits == 8 || bits == 0 ? 0 : EINVAL;
  }

  int SetSpeed(std::uint32_t hz, std::uint32_t& taken) override {
    if (ioctl(node_.Get(), SPI_IOC_WR_MAX_SPEED_HZ, &hz) != 0) {
      return errno;
    }
    taken = hz;
    if (ioctl(node_.Get(), SPI_IOC_RD_MAX_SPEED_HZ, &taken) != 0) {
      return errno;
    }
    return 0;
  }

  std::size_t BufferBytes() override {
    std::ifstream parameter(kBufferParameter);
    std::size_t bytes = 0;
    return parameter >> bytes && bytes > 0 ? bytes : kDefaultBufferBytes;
  }

  int Transfer(std::span<const Instruction> instructions, std::span<Reply> replies) override {
    transfers_.assign(instructions.size(), spi_ioc_transfer{});
    for (std::size_t i = 0; i < instructions.size(); ++i) {
      spi_ioc_transfer& transfer = transfers_[i];
      transfer.tx_buf = reinterpret_cast<std::uintptr_t>(instructions[i].data());
      if (!replies.empty()) {
        transfer.rx_buf = reinterpret_cast<std::uintptr_t>(replies[i].data());
      }
      transfer.len = static_cast<std::uint32_t>(instructions[i].size());
    }
    // SPI_IOC_MESSAGE(n) for an n known only now.
    const auto request = static_cast<unsigned long>(
        _IOC(_IOC_WRITE, SPI_IOC_MAGIC, 0, SPI_MSGSIZE(transfers_.size())));
    return ioctl(node_.Get(), request, transfers_.data()) < 0 ? errno : 0;
  }

 private:
  FileDescriptor node_;
  std::vector<spi_ioc_transfer> transfers_;
};

}  // namespace

Opening<SpiBus> OpenSpiBus(const std::string& node) {
  FileDescriptor opened(open(node.c_str(), O_RDWR | O_CLOEXEC));
  if (!opened.IsOpen()) {
    return {nullptr, Error{Error::Kind::Cable, node, errno, {}}};
  }
  return {std::make_unique<SpidevBus>(std::move(opened)), std::nullopt};
}
