#include "device/link.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "device/installation.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/port_link.h"
#include "device/serial_instructions.h"
#include "platform/virtual_clock.h"
#include "tests/support/batch_recording_link.h"
#include "tests/support/recording_backend.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class LinkTest : public ::testing::Test {
 protected:
  RecordingBackend port;
  VirtualClock clock;
  InstalledPort installed{port, clock};
  PortLink link;
};

struct LinesCase {
  const char* name;
  LineState state;
  Bytes writes;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class PortLinkLinesTest : public LinkTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(PortLinkLinesTest, EachLineStateIsItsLineBytes) {
  link.SetLines(GetParam().state);
  EXPECT_EQ(port.Writes(), GetParam().writes);
  EXPECT_EQ(clock.MillisecondReadings(), 0U) << "the waits are the device layer's";
}

INSTANTIATE_TEST_SUITE_P(
    States, PortLinkLinesTest,
    ::testing::Values(LinesCase{"AllLow", LineState::kAllLow, {0x00}},
                      LinesCase{"Held", LineState::kHeld, {0x87}},
                      LinesCase{"ResetReleased", LineState::kResetReleased, {0x97}},
                      LinesCase{"Released", LineState::kReleased, {0x8F, 0x10}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

TEST_F(LinkTest, PortLinkRepliesEveryByteReceivedAndSendsNothingAfterARefusal) {
  for (const std::uint8_t byte : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}) {
    port.QueueReceivedByte(byte);
  }
  const std::array<Instruction, 3> batch{
      {{0x20, 0x00, 0x00, 0xFF}, {0x28, 0x00, 0x00, 0xFF}, {0x20, 0x00, 0x01, 0xFF}}};
  std::vector<Reply> replies;
  link.Exchange(batch, [&replies](std::size_t index, const Reply& reply) {
    replies.push_back(reply);
    return index == 0;
  });
  EXPECT_EQ(replies, (std::vector<Reply>{{0x01, 0x02, 0x03, 0x04}, {0x05, 0x06, 0x07, 0x08}}));
  EXPECT_EQ(HexBytes(port.SentBytes()), "20 00 00 FF 28 00 00 FF");
}

// What the device layer hands the link, and in how many batches.
struct HandedCase {
  const char* name;
  std::function<void()> call;
  std::vector<LineState> lines;
  std::vector<std::size_t> sent;       // sizes of the batches without replies
  std::vector<std::size_t> exchanged;  // and with
};

void PrintTo(const HandedCase& c, std::ostream* os) { *os << c.name; }

class DeviceLayerLinkTest : public LinkTest, public ::testing::WithParamInterface<HandedCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(AllocImages()); }
  void TearDown() override { FreeImages(); }
};

// The same calls through a link of its own: the link is handed the line
// states and the batches, and the port still sees exactly the bytes it
// sees from the port link alone.
TEST_P(DeviceLayerLinkTest, EverythingGoesThroughTheInstalledLinkInItsBatches) {
  const HandedCase& c = GetParam();
  c.call();
  const std::vector<RecordingBackend::Access> through_port_link = port.accesses();
  port.Clear();

  BatchRecordingLink recording;
  c.call();

  EXPECT_EQ(port.accesses(), through_port_link);
  EXPECT_EQ(recording.line_states(), c.lines);
  std::vector<std::size_t> sent;
  std::vector<std::size_t> exchanged;
  for (const BatchRecordingLink::Batch& batch : recording.batches()) {
    (batch.with_replies ? exchanged : sent).push_back(batch.instructions.size());
  }
  EXPECT_EQ(sent, c.sent);
  EXPECT_EQ(exchanged, c.exchanged);
}

const std::array<std::uint8_t, 256> kPage{};
const std::array<std::uint32_t, 5> kFlashAddresses{0, 1, 2, 3, 0x1FFFF};
const std::array<std::uint16_t, 3> kEepromAddresses{0, 1, 0xFFF};

bool TakeAll(std::size_t, std::uint8_t) { return true; }

INSTANTIATE_TEST_SUITE_P(
    Calls, DeviceLayerLinkTest,
    ::testing::Values(
        HandedCase{
            "EnterProgramming", EnterProgramming, {LineState::kAllLow, LineState::kHeld}, {}, {}},
        HandedCase{"ReleaseTarget", ReleaseTarget, {LineState::kReleased}, {}, {}},
        HandedCase{"ChipErase",
                   ChipErase,
                   {LineState::kHeld, LineState::kResetReleased, LineState::kHeld},
                   {1},
                   {}},
        HandedCase{"ProgrammingEnable", [] { ProgrammingEnable(); }, {}, {}, {1}},
        HandedCase{"LoadPage", [] { LoadPage(kPage.data()); }, {}, {256}, {}},
        HandedCase{"ProgramPage", [] { ProgramPage(kPage.data(), 0, 0x80); }, {}, {257}, {}},
        HandedCase{"WriteLockBits", [] { WriteLockBits(0); }, {}, {1}, {}},
        HandedCase{"ReadSignature", [] { ReadSignature(SignatureBytes); }, {}, {}, {3}},
        HandedCase{"ConnectDevice",
                   [] { ConnectDevice(kAtmega103Kind); },
                   {LineState::kAllLow, LineState::kHeld},
                   {},
                   {1}},
        HandedCase{"ReadFlashBytes", [] { ReadFlashBytes(kFlashAddresses, TakeAll); }, {}, {}, {5}},
        HandedCase{
            "ReadEepromBytes", [] { ReadEepromBytes(kEepromAddresses, TakeAll); }, {}, {}, {3}}),
    [](const ::testing::TestParamInfo<HandedCase>& info) { return info.param.name; });

TEST_F(LinkTest, NoLinkInstalledMeansThePortLink) {
  {
    BatchRecordingLink recording;
    EXPECT_EQ(&InstalledLink(), &recording);
  }
  EXPECT_NE(dynamic_cast<PortLink*>(&InstalledLink()), nullptr);
  ReleaseTarget();
  EXPECT_EQ(port.Writes(), (Bytes{0x8F, 0x10}));
}

}  // namespace
