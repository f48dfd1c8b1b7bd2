// The record of a run as the report keeps it, and the phase times it is
// made of.
#include "commands/run_record.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/phase_times.h"
#include "device/memory_images.h"
#include "platform/virtual_clock.h"

namespace {

using namespace std::chrono;

TEST(UtcTimeTest, IsIsoWithMillisecondsInUtc) {
  const struct {
    system_clock::time_point time;
    const char* text;
  } cases[] = {
      {sys_days{2026y / December / 24} + 23h + 10min + 5s + 123ms, "2026-12-24T23:10:05.123Z"},
      {sys_days{2000y / February / 29} + 999ms + 999us, "2000-02-29T00:00:00.999Z"},
      {sys_days{1970y / January / 1}, "1970-01-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UtcTime(c.time), c.text);
  }
}

TEST(PhaseTimesTest, EachPhaseEndsWhereTheNextBeginsAndARepeatedOneAddsUp) {
  VirtualClock clock;
  PhaseTimes phases(clock);
  EXPECT_EQ(phases.End(), 0U) << "no phase under way";
  phases.Begin(Panel::Phase::Erasing);
  clock.Advance(112'000);
  phases.Begin(Panel::Phase::Reading);
  clock.Advance(5'000);
  EXPECT_EQ(phases.Elapsed(), 5'000U);
  phases.Begin(Panel::Phase::Erasing);
  clock.Advance(1'000);
  EXPECT_EQ(phases.End(), 1'000U);
  EXPECT_FALSE(phases.Current());
  const std::map<Panel::Phase, std::uint64_t> expected = {{Panel::Phase::Erasing, 113'000},
                                                          {Panel::Phase::Reading, 5'000}};
  EXPECT_EQ(phases.Ended(), expected);
}

TEST(RunRecordLineTest, IsOneLineOfJsonWithNullsForWhatTheRunHadNot) {
  const RunRecord record{.time = sys_days{2026y / December / 24},
                         .program = "kavro-cli",
                         .command = "check",
                         .cable = "a simulated ATmega103 (a fresh chip)",
                         .message = "Device : Mega103   - 1E 01 01\nSignature read",
                         .phase_microseconds = {{Panel::Phase::Reading, 1'500'000}}};
  const std::string line = RunRecordLine(record);
  ASSERT_TRUE(line.ends_with('\n'));
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "the message's newline is escaped";
  const nlohmann::json parsed = nlohmann::json::parse(line);
  for (const char* key : {"file", "file_size", "image_sha256", "signature", "outcome"}) {
    EXPECT_TRUE(parsed[key].is_null()) << key;
  }
  EXPECT_EQ(parsed["pages_written"], 0);
  EXPECT_EQ(parsed["phases"], nlohmann::json({{"reading", 1.5}}));
}

// Seconds to the millisecond, as the text stands in the line.
TEST(RunRecordLineTest, PhaseTimesAreSecondsToTheMillisecond) {
  RunRecord record;
  record.phase_microseconds = {
      {Panel::Phase::Erasing, 186'999}, {Panel::Phase::Writing, 7}, {Panel::Phase::Reading, 1'234'567}};
  const std::string line = RunRecordLine(record);
  EXPECT_NE(line.find(R"("phases":{"erasing":0.186,"writing":0.0,"reading":1.234})"), std::string::npos) << line;
}

// Paths and messages may hold any byte: the line stays JSON.
TEST(RunRecordLineTest, TextThatIsNotUtf8StillMakesALine) {
  RunRecord record;
  record.file = "fw\xff.ufw";
  record.message = "bad \xc3";
  const nlohmann::json parsed = nlohmann::json::parse(RunRecordLine(record));
  EXPECT_EQ(parsed["file"], "fw\xef\xbf\xbd.ufw");
  EXPECT_EQ(parsed["outcome"], nullptr);
}

TEST(SignatureReadHexTest, IsTheBytesTheChipGaveOrNothing) {
  ASSERT_TRUE(AllocImages());
  EXPECT_EQ(SignatureReadHex(), std::nullopt);
  SignatureBytes[0] = 0x1E;
  SignatureBytes[1] = 0x97;
  SignatureBytes[2] = 0x01;
  NoteSignatureRead();
  EXPECT_EQ(SignatureReadHex(), "1e9701");
  FreeImages();
}

}  // namespace
