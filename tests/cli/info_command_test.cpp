#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "commands/exit_codes.h"
#include "cli/run_cli.h"
#include "device/memory_images.h"
#include "cli_fixture.h"

#include <filesystem>
#include <fstream>

namespace {

using InfoCommandTest = CliTest;

TEST_F(InfoCommandTest, SummarisesTheLoadedImage) {
  const std::string file =
      WriteUpgradeFile(":03000000010203F7\n:020000021000EC\n:01FFFF00AA57\n:00000001FF\n");
  const CliRun run = RunKavroCli({"info", file});

  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(
      run.out,
      "Upgrade file: " + file + "\n" +
          R"(Bytes other than 0xFF: 4 of 131072 (a byte loaded as 0xFF looks like erased flash and is not counted)
Filled ranges (bytes other than 0xFF):
  0x00000-0x00002  3 bytes
  0x1FFFF-0x1FFFF  1 byte
Pages not blank: 2 of 512
Page map, one character a page of 256 bytes ('#' not blank, '.' blank):
  0x00000 #...............................................................
  0x04000 ................................................................
  0x08000 ................................................................
  0x0C000 ................................................................
  0x10000 ................................................................
  0x14000 ................................................................
  0x18000 ................................................................
  0x1C000 ...............................................................#
)");
}

TEST_F(InfoCommandTest, EmptyFileLoadsAnErasedImage) {
  const CliRun run = RunKavroCli({"info", WriteUpgradeFile("")});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_NE(run.out.find("Filled ranges (bytes other than 0xFF): none\n"), std::string::npos);
  EXPECT_NE(run.out.find("Pages not blank: 0 of 512\n"), std::string::npos);
}

TEST_F(InfoCommandTest, WritesTheImage) {
  const std::string image = Scratch(".bin");
  const CliRun run =
      RunKavroCli({"info", WriteUpgradeFile(":020000021000EC\n:0100050033C7\n"), "--image", image});
  ASSERT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_TRUE(run.out.ends_with("\nImage: 131072 bytes, written to " + image + " as raw bytes.\n")) << run.out;
  std::string expected(FlashSize, '\xFF');
  expected[0x10005] = '\x33';
  EXPECT_EQ(Contents(image), expected);
}

TEST_F(InfoCommandTest, BadRecordReportsLikeTheWindowAndWritesThePartImage) {
  const std::string image = Scratch(".bin");
  const std::string file = WriteUpgradeFile(":03002000AAG7CC00\n");
  const CliRun run = RunKavroCli({"info", file, "--image=" + image});

  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "Image: 131072 bytes, written to " + image + " as raw bytes (only the records before the bad one).\n");
  EXPECT_EQ(run.err, "kavro-cli: " + file + ":1: '0xG7' is not a valid integer value.\n");
  std::string expected(FlashSize, '\xFF');
  expected[0x20] = '\xAA';
  EXPECT_EQ(Contents(image), expected);
}

TEST_F(InfoCommandTest, WrongChecksumIsLoadedWithAWarningThatNamesTheLine) {
  const std::string file = WriteUpgradeFile(":0100300055FF\n:0100310066FF\n");
  const CliRun run = RunKavroCli({"info", file});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.err, "kavro-cli: " + file +
                         ":1: wrong checksum (the checksum is 0xFF, but the record's bytes need "
                         "0x7A); 1 more record has one (warning)\n");
  EXPECT_NE(run.out.find("Bytes other than 0xFF: 2 of 131072"), std::string::npos) << run.out;
}

TEST_F(InfoCommandTest, MissingFileSaysWhyAndWritesNoImage) {
  const std::string missing = Scratch(".ufw");
  const std::string image = Scratch(".bin");
  const CliRun run = RunKavroCli({"info", missing, "--image", image});

  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.err, "kavro-cli: can't open the upgrade file " + missing +
                        " (No such file or directory). Check the path and the file's name.\n");
  EXPECT_EQ(Contents(image), "");
}

TEST_F(InfoCommandTest, ImageThatCannotBeWrittenFails) {
  const CliRun run = RunKavroCli(
      {"info", WriteUpgradeFile(":0100050033C7\n"), "--image", "/nonexistent-dir/out.bin"});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.err,
            "kavro-cli: can't write the image to /nonexistent-dir/out.bin (No such file or directory). Check "
            "that the folder exists, or give another path.\n");
  EXPECT_EQ(run.out.find("Image: "), std::string::npos) << "nothing written is confirmed";
}

// The image may replace neither the upgrade file nor the simulated chip's
// files nor the report that the options name, by whatever path; nothing is
// written then.
TEST_F(InfoCommandTest, TheImageMayBeNoOtherFileOfTheCommand) {
  const std::string text = ":0100050033C7\n";
  const std::string file = WriteUpgradeFile(text);
  const std::string state = Scratch(".state");
  std::ofstream(state) << "chip";
  const std::string report = Scratch(".jsonl");
  std::ofstream(report) << "{}\n";
  const std::string link = Scratch(".out");
  std::filesystem::create_symlink(file, link);
  const std::string dotted = ::testing::TempDir() + "./" + file.substr(::testing::TempDir().size());
  const struct {
    std::string image;
    std::string other;
  } cases[] = {
      {file, "the upgrade file " + file},
      {link, "the upgrade file " + file},
      {dotted, "the upgrade file " + file},
      {state, "the simulator state file " + state},
      {state + ".lock", "the lock file " + state + ".lock"},
      {report, "the report " + report},
  };
  for (const auto& c : cases) {
    const CliRun run = RunKavroCli(
        {"--simulate=" + state, "--report", report, "info", file, "--image", c.image, "--format", "bin"});
    EXPECT_EQ(run.status, kExitUsageOrFileError) << c.image;
    EXPECT_EQ(run.out, "") << c.image;
    EXPECT_EQ(run.err, "kavro-cli: can't write the image to " + c.image + " (it is " + c.other +
                           "). Give the output a name of its own; nothing was written.\n");
  }
  EXPECT_EQ(Contents(file), text);
  EXPECT_EQ(Contents(state), "chip");
  EXPECT_EQ(Contents(report), "{}\n");
  EXPECT_FALSE(std::filesystem::exists(state + ".lock"));
}

TEST(CliUsageTest, HelpExplainsTheCommands) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
    const CliRun run = RunKavroCli(arguments);
    EXPECT_EQ(run.status, kExitSuccess);
    EXPECT_TRUE(run.out.starts_with("Usage: kavro-cli [CABLE OPTIONS] COMMAND")) << run.out;
    for (const char* command : {"upgrade FILE [--verify|--no-verify] [--ignore-checksums]", "verify FILE", "blank-check", "check", "--simulate[=STATE]"}) {
      EXPECT_NE(run.out.find(command), std::string::npos) << command;
    }
    EXPECT_NE(run.out.find("info FILE [--image OUT.bin]"), std::string::npos);
  }
}

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* problem;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageErrorTest, NamesTheProblemAndPointsToHelp) {
  const CliRun run = RunKavroCli(GetParam().arguments);
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string("kavro-cli: ") + GetParam().problem +
                         ".\nTry 'kavro-cli --help' for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliUsageErrorTest,
    ::testing::Values(UsageCase{"NoCommand", {}, "no command given"},
                      UsageCase{"UnknownCommand", {"load", "x.ufw"}, "unknown command 'load'"},
                      UsageCase{"InfoWithoutFile", {"info"}, "info needs the upgrade file to load"},
                      UsageCase{"InfoWithTwoFiles",
                                {"info", "a.ufw", "b.ufw"},
                                "info: unexpected argument 'b.ufw'"},
                      UsageCase{"ImageWithoutName",
                                {"info", "a.ufw", "--image"},
                                "--image needs a value"},
                      UsageCase{"ImageWithEmptyName",
                                {"info", "a.ufw", "--image="},
                                "--image needs a value after '='"},
                      UsageCase{"UnknownOption",
                                {"info", "a.ufw", "--verbosity"},
                                "info: unknown option '--verbosity'"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

}  // namespace
