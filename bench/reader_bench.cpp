// Reading a full 128 KiB upgrade file: 16-byte records in two segments with
// CR-LF line ends, as avr-objcopy writes them. With --keep-file=PATH the
// file is also left at PATH, so that other tools can be timed on it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/memory_images.h"
#include "device/upgrade_file_reader.h"

namespace {

constexpr std::uint32_t kRecordBytes = 16;
constexpr std::uint32_t kSegmentBytes = 0x10000;

std::uint8_t ByteAt(std::uint32_t address) {
  return static_cast<std::uint8_t>((address * 37 + (address >> 9)) % 255);
}

std::string Line(std::uint32_t count, std::uint32_t offset, std::uint32_t type,
                 const std::uint8_t* data) {
  char text[16];
  std::string line;
  std::snprintf(text, sizeof text, ":%02X%04X%02X", count, offset, type);
  line = text;
  std::uint32_t sum = count + (offset >> 8) + (offset & 0xFF) + type;
  for (std::uint32_t k = 0; k < count; ++k) {
    std::snprintf(text, sizeof text, "%02X", data[k]);
    line += text;
    sum += data[k];
  }
  std::snprintf(text, sizeof text, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text;
}

std::string FullUpgradeText() {
  std::string text;
  std::uint8_t data[kRecordBytes];
  for (std::uint32_t segment_start = 0; segment_start < FlashSize; segment_start += kSegmentBytes) {
    const std::uint8_t segment[2] = {static_cast<std::uint8_t>(segment_start >> 12), 0};
    text += Line(2, 0, 2, segment);
    for (std::uint32_t offset = 0; offset < kSegmentBytes; offset += kRecordBytes) {
      for (std::uint32_t k = 0; k < kRecordBytes; ++k) {
        data[k] = ByteAt(segment_start + offset + k);
      }
      text += Line(kRecordBytes, offset, 0, data);
    }
  }
  return text + Line(0, 0, 1, nullptr);
}

std::string g_text;
std::string g_path;

bool ImageIsTheFullFile() {
  for (std::uint32_t address = 0; address < FlashSize; ++address) {
    if (FlashImage[address] != ByteAt(address)) {
      return false;
    }
  }
  return true;
}

void Report(benchmark::State& state) {
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(g_text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = static_cast<double>(g_text.size());
}

void BM_ReadUpgradeFile(benchmark::State& state) {
  ClearFlashImage();
  for (auto _ : state) {
    if (ReadUpgradeFile(g_path)) {
      state.SkipWithError("the upgrade file could not be opened");
      return;
    }
    benchmark::ClobberMemory();
  }
  if (!ImageIsTheFullFile()) {
    state.SkipWithError("the image does not hold the file's data");
  }
  Report(state);
}
BENCHMARK(BM_ReadUpgradeFile)->Unit(benchmark::kMicrosecond);

void BM_ReadUpgradeText(benchmark::State& state) {
  ClearFlashImage();
  for (auto _ : state) {
    ReadUpgradeText(g_text);
    benchmark::ClobberMemory();
  }
  if (!ImageIsTheFullFile()) {
    state.SkipWithError("the image does not hold the file's data");
  }
  Report(state);
}
BENCHMARK(BM_ReadUpgradeText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kKeepFile = "--keep-file=";
  std::vector<char*> arguments;
  std::string kept;
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(kKeepFile)) {
      kept = argument.substr(kKeepFile.size());
    } else {
      arguments.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
    return 2;
  }
  if (!AllocImages()) {
    std::fprintf(stderr, "There is not enough memory for the flash image.\n");
    return 1;
  }
  g_text = FullUpgradeText();
  if (kept.empty()) {
    char path[] = "/tmp/kavro_reader_bench_XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0) {
      std::perror("kavro_reader_bench: temporary file");
      return 1;
    }
    close(descriptor);
    g_path = path;
  } else {
    g_path = kept;
  }
  std::ofstream(g_path, std::ios::binary) << g_text;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (kept.empty()) {
    std::remove(g_path.c_str());
  }
  FreeImages();
  return 0;
}
