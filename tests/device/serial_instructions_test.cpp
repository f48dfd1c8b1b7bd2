#include "device/serial_instructions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/installation.h"
#include "device/memory_images.h"
#include "platform/virtual_clock.h"
#include "tests/support/recording_backend.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Frame = std::array<std::uint8_t, 4>;

class SerialInstructionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AllocImages()); }
  void TearDown() override { FreeImages(); }

  // What the target shifts out, byte by byte, for the instructions to come.
  void TargetAnswers(const Bytes& bytes) {
    for (std::uint8_t byte : bytes) {
      port.QueueReceivedByte(byte);
    }
  }
  void TargetAnswersEnable() { TargetAnswers({0x00, 0xAC, 0x53, 0x00}); }
  void TargetAnswersSignature(const Bytes& signature) {
    for (std::uint8_t byte : signature) {
      TargetAnswers({0x00, 0x30, 0x00, byte});
    }
  }

  std::vector<Frame> SentFrames() const {
    const Bytes sent = port.SentBytes();
    std::vector<Frame> frames;
    for (std::size_t i = 0; i + 4 <= sent.size(); i += 4) {
      frames.push_back({sent[i], sent[i + 1], sent[i + 2], sent[i + 3]});
    }
    return frames;
  }
  int CountFramesStartingWith(std::uint8_t first) const {
    int count = 0;
    for (const Frame& frame : SentFrames()) {
      count += frame[0] == first ? 1 : 0;
    }
    return count;
  }
  std::uint64_t ElapsedMicroseconds(std::uint64_t since) { return clock.Microseconds() - since; }

  RecordingBackend port;
  VirtualClock clock;
  InstalledPort installed{port, clock};
};

struct EchoCase {
  const char* name;
  Bytes received;
  bool enabled;
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class ProgrammingEnableTest : public SerialInstructionsTest,
                              public ::testing::WithParamInterface<EchoCase> {};

TEST_P(ProgrammingEnableTest, OnlyTheEchoDuringTheThirdByteCounts) {
  TargetAnswers(GetParam().received);
  EXPECT_EQ(ProgrammingEnable(), GetParam().enabled);
  EXPECT_EQ(HexBytes(port.SentBytes()), "AC 53 FF FF");
}

INSTANTIATE_TEST_SUITE_P(
    Echoes, ProgrammingEnableTest,
    ::testing::Values(EchoCase{"EchoAtThird", {0x00, 0x00, 0x53, 0x00}, true},
                      EchoCase{"EchoAtThirdOthersHigh", {0xFF, 0xFF, 0x53, 0xFF}, true},
                      EchoCase{"EchoAtFirst", {0x53, 0x00, 0x00, 0x00}, false},
                      EchoCase{"EchoAtSecond", {0x00, 0x53, 0x00, 0x00}, false},
                      EchoCase{"EchoAtFourth", {0x00, 0x00, 0x00, 0x53}, false},
                      EchoCase{"OneBitOff", {0x00, 0x00, 0xA6, 0x00}, false},
                      EchoCase{"MisoHigh", {0xFF, 0xFF, 0xFF, 0xFF}, false}),
    [](const ::testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

TEST_F(SerialInstructionsTest, MisoHeldHighMatchesNoKind) {
  port.SetIdleStatus(0x40);
  EXPECT_FALSE(MatchSignature(1));
  EXPECT_EQ(HexBytes({SignatureBytes[0], SignatureBytes[1], SignatureBytes[2]}), "FF FF FF");
  EXPECT_FALSE(MatchSignature(2));
  EXPECT_FALSE(ConnectDevice(1));
}

struct LockCase {
  int lock;
  const char* sent;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.lock; }

class WriteLockBitsTest : public SerialInstructionsTest,
                          public ::testing::WithParamInterface<LockCase> {};

TEST_P(WriteLockBitsTest, OnlyTheTwoLowBitsCountAndTheChipGetsTimeToProgramThem) {
  const std::uint64_t start = clock.Microseconds();
  WriteLockBits(GetParam().lock);
  EXPECT_EQ(HexBytes(port.SentBytes()), GetParam().sent);
  EXPECT_GT(ElapsedMicroseconds(start), 9'000U) << "the chip's longest lock-bit time";
}

INSTANTIATE_TEST_SUITE_P(Locks, WriteLockBitsTest,
                         ::testing::Values(LockCase{0, "AC F9 FF FF"}, LockCase{3, "AC FF FF FF"},
                                           LockCase{4, "AC F9 FF FF"}, LockCase{1, "AC FB FF FF"},
                                           LockCase{2, "AC FD FF FF"}));

TEST_F(SerialInstructionsTest, WritePageSendsThePageWordAddressAndWaits) {
  const struct {
    int page;
    const char* sent;
  } pages[] = {{0, "4C 00 00 FF"}, {1, "4C 00 80 FF"}, {2, "4C 01 00 FF"}, {511, "4C FF 80 FF"}};
  for (const auto& page : pages) {
    port.Clear();
    const std::uint64_t start = clock.Microseconds();
    WritePage(static_cast<std::uint8_t>(page.page >> 1), (page.page & 1) != 0 ? 0x80 : 0x00);
    EXPECT_EQ(HexBytes(port.SentBytes()), page.sent) << "page " << page.page;
    EXPECT_GT(ElapsedMicroseconds(start), 48'000U);
  }
}

TEST_F(SerialInstructionsTest, LoadPageSendsEveryWordLowByteFirstWithoutWaiting) {
  std::array<std::uint8_t, 256> page{};
  for (std::size_t i = 0; i < page.size(); ++i) {
    page[i] = static_cast<std::uint8_t>(i ^ 0x5A);
  }
  LoadPage(page.data());
  const std::vector<Frame> frames = SentFrames();
  ASSERT_EQ(frames.size(), 256U);
  EXPECT_EQ(frames[0], (Frame{0x40, 0xFF, 0x00, page[0]}));
  EXPECT_EQ(frames[1], (Frame{0x48, 0xFF, 0x00, page[1]}));
  EXPECT_EQ(frames[254], (Frame{0x40, 0xFF, 0x7F, page[254]}));
  EXPECT_EQ(frames[255], (Frame{0x48, 0xFF, 0x7F, page[255]}));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i][2], i / 2) << i;
    ASSERT_EQ(frames[i][3], page[i]) << i;
  }
  EXPECT_EQ(clock.MillisecondReadings(), 0U);
}

struct SignatureCase {
  DeviceKind kind;
  Bytes signature;
  bool matches;
};

void PrintTo(const SignatureCase& c, std::ostream* os) {
  *os << "kind " << int{c.kind} << " " << HexBytes(c.signature);
}

class MatchSignatureTest : public SerialInstructionsTest,
                           public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(MatchSignatureTest, ComparesTheSignatureReadFromTheTarget) {
  TargetAnswersSignature(GetParam().signature);
  SignatureBytes[3] = 0x77;
  ASSERT_FALSE(SignatureRead());
  EXPECT_EQ(MatchSignature(GetParam().kind), GetParam().matches);
  EXPECT_TRUE(SignatureRead()) << "whether it matched or not";
  EXPECT_EQ(HexBytes({SignatureBytes[0], SignatureBytes[1], SignatureBytes[2]}),
            HexBytes(GetParam().signature));
  EXPECT_EQ(SignatureBytes[3], 0x77) << "the fourth byte is never written";
  EXPECT_EQ(HexBytes(port.SentBytes()), "30 FF 00 FF 30 FF 01 FF 30 FF 02 FF");
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, MatchSignatureTest,
    ::testing::Values(SignatureCase{1, {0x1E, 0x97, 0x01}, true},
                      SignatureCase{1, {0x1E, 0x96, 0x01}, true},
                      SignatureCase{1, {0x1E, 0x01, 0x01}, true},
                      SignatureCase{1, {0x1F, 0x97, 0x01}, false},
                      SignatureCase{1, {0x00, 0x00, 0x00}, false},
                      SignatureCase{2, {0x1E, 0x96, 0x01}, true},
                      SignatureCase{2, {0x1E, 0x97, 0x01}, false},
                      SignatureCase{2, {0x1E, 0x96, 0x02}, false},
                      SignatureCase{0, {0x1E, 0x00, 0x00}, true},
                      SignatureCase{7, {0x1D, 0x96, 0x01}, false}));

struct ConnectCase {
  const char* name;
  DeviceKind kind;
  bool echoes;
  Bytes first_signature;
  Bytes second_signature;  // empty: the target is not asked again
  bool connected;
};

void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

class ConnectDeviceTest : public SerialInstructionsTest,
                          public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectDeviceTest, EntersProgrammingEnablesAndIdentifies) {
  const ConnectCase& c = GetParam();
  if (c.echoes) {
    TargetAnswersEnable();
    TargetAnswersSignature(c.first_signature);
    TargetAnswersSignature(c.second_signature);
  }
  EXPECT_EQ(ConnectDevice(c.kind), c.connected);
  const Bytes writes = port.Writes();
  ASSERT_GE(writes.size(), 2U);
  EXPECT_EQ(writes[0], 0x00) << "programming mode is entered anew";
  EXPECT_EQ(writes[1], 0x87);
  EXPECT_NE(port.LastWrite(), 0x10) << "the caller releases the target, not ConnectDevice";
  const auto reads = c.first_signature.size() + c.second_signature.size();
  EXPECT_EQ(CountFramesStartingWith(0x30), c.echoes ? static_cast<int>(reads) : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ConnectDeviceTest,
    ::testing::Values(
        ConnectCase{"Atmega103", 1, true, {0x1E, 0x97, 0x01}, {}, true},
        ConnectCase{"KindZeroIsKindOne", 0, true, {0x1E, 0x97, 0x01}, {}, true},
        ConnectCase{"KindThreeIsKindOne", 3, true, {0x1E, 0x97, 0x01}, {}, true},
        ConnectCase{"WrongSignatureIsReadTwice", 1, true, {0x1F, 0x97, 0x01}, {0x1F, 0x97, 0x01}, false},
        ConnectCase{"KindThreeWrongSignature", 3, true, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, false},
        ConnectCase{"NoEchoReadsNoSignature", 1, false, {}, {}, false},
        ConnectCase{"Atmega603AsKindTwo", 2, true, {0x1E, 0x96, 0x01}, {0x1E, 0x96, 0x01}, true},
        ConnectCase{"Atmega103AsKindTwo", 2, true, {0x1E, 0x97, 0x01}, {0x1E, 0x97, 0x01}, false}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return info.param.name; });

// The table's waits, none shorter than the chip's published maximum of
// 112 ms for the erase and 56 ms for a page.
TEST(TimingClassTest, SelectsTheEraseAndPageWriteWaitsButNeverLessThanTheChipNeeds) {
  const struct {
    int timing_class;
    std::uint32_t erase_ms;
    std::uint32_t page_write_ms;
  } table[] = {{0, 120, 60}, {1, 120, 60}, {2, 120, 60}, {3, 112, 56},
               {4, 112, 56}, {5, 112, 56}, {6, 120, 60}, {-1, 120, 60}};
  for (const auto& row : table) {
    EXPECT_EQ(EraseWaitMs(row.timing_class), row.erase_ms) << row.timing_class;
    EXPECT_EQ(PageWriteWaitMs(row.timing_class), row.page_write_ms) << row.timing_class;
  }
  EXPECT_EQ(TimingClass, 3);
}

TEST_F(SerialInstructionsTest, ChipEraseWaitsThenPulsesResetAndLeavesItHeld) {
  const std::uint64_t start = clock.Microseconds();
  ChipErase();
  EXPECT_EQ(HexBytes(port.SentBytes()), "AC 80 FF FF");
  const Bytes writes = port.Writes();
  ASSERT_GE(writes.size(), 3U);
  EXPECT_EQ(HexBytes(Bytes(writes.end() - 3, writes.end())), "87 97 87");
  EXPECT_EQ(port.LastWrite(), 0x87);
  EXPECT_GT(ElapsedMicroseconds(start), (112 + 5 + 10 + 20) * 1000U);
}

TEST_F(SerialInstructionsTest, ReadsSendTheAddressAndReturnTheLastByteReceived) {
  TargetAnswers({0x00, 0x00, 0x00, 0x3C});
  EXPECT_EQ(ReadProgramMemory(0x8001, false), 0x3C);
  TargetAnswers({0x00, 0x00, 0x00, 0xC3});
  EXPECT_EQ(ReadProgramMemory(0xFFFF, true), 0xC3);
  TargetAnswers({0x3C, 0x3C, 0x3C, 0x00});
  EXPECT_EQ(ReadEeprom(0x0FFF), 0x00);
  TargetAnswers({0x00, 0x00, 0x00, 0xF9});
  EXPECT_EQ(ReadLockBits(), 0xF9);
  EXPECT_EQ(HexBytes(port.SentBytes()), "20 80 01 FF 28 FF FF FF A0 0F FF FF 58 00 00 00");
}

TEST_F(SerialInstructionsTest, ProgramPageIsTheLoadsThenTheWriteWithItsWait) {
  std::array<std::uint8_t, 256> page{};
  for (std::size_t i = 0; i < page.size(); ++i) {
    page[i] = static_cast<std::uint8_t>(i * 3);
  }
  LoadPage(page.data());
  WritePage(0xFF, 0x80);
  const std::vector<RecordingBackend::Access> apart = port.accesses();
  port.Clear();
  const std::uint64_t start = clock.Microseconds();
  ProgramPage(page.data(), 0xFF, 0x80);
  EXPECT_EQ(port.accesses(), apart);
  EXPECT_EQ(SentFrames().back(), (Frame{0x4C, 0xFF, 0x80, 0xFF}));
  EXPECT_GT(ElapsedMicroseconds(start), 56'000U);
}

// Word addresses from byte addresses, the high byte for an odd one; the
// byte read is the last one received; a refused byte ends the batch.
TEST_F(SerialInstructionsTest, BatchReadsAskForEachAddressInTurnUntilOneIsRefused) {
  TargetAnswers({0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00, 0x33});
  const std::array<std::uint32_t, 4> flash{0x00000, 0x1FFFF, 0x00202, 0x00203};
  std::vector<std::uint8_t> read;
  ReadFlashBytes(flash, [&read](std::size_t index, std::uint8_t byte) {
    read.push_back(byte);
    return index < 2;
  });
  EXPECT_EQ(HexBytes(read), "11 22 33");
  EXPECT_EQ(HexBytes(port.SentBytes()), "20 00 00 FF 28 FF FF FF 20 01 01 FF");

  port.Clear();
  TargetAnswers({0x00, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00, 0x55});
  const std::array<std::uint16_t, 2> eeprom{0x0000, 0x0FFF};
  read.clear();
  ReadEepromBytes(eeprom, [&read](std::size_t, std::uint8_t byte) {
    read.push_back(byte);
    return true;
  });
  EXPECT_EQ(HexBytes(read), "44 55");
  EXPECT_EQ(HexBytes(port.SentBytes()), "A0 00 00 FF A0 0F FF FF");
}

}  // namespace
