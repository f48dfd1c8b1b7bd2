// Runs the built kavro-cli as a script would and checks what it prints and
// the status it exits with.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "cli_fixture.h"

namespace {

struct ProcessRun {
  int status;
  std::string out;
  std::string err;
};

class KavroCliProcessTest : public CliTest {
 protected:
  // `arguments` is pasted into a shell command line as it stands.
  ProcessRun RunProgram(const std::string& arguments) {
    const std::string out = Scratch(".out");
    const std::string err = Scratch(".err");
    const std::string command =
        "'" KAVRO_CLI_PATH "' " + arguments + " >'" + out + "' 2>'" + err + "'";
    const int result = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(result)) << command;
    return {WEXITSTATUS(result), Contents(out), Contents(err)};
  }
};

TEST_F(KavroCliProcessTest, InfoOnAnAvrObjcopyFileSucceeds) {
  const ProcessRun run = RunProgram("info '" KAVRO_READER_DATA_DIR "/objcopy.ufw'");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Bytes other than 0xFF: 1240 of 131072"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  0x0FF00-0x1013F  576 bytes\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Pages not blank: 7 of 512\n"), std::string::npos) << run.out;
}

TEST_F(KavroCliProcessTest, BadRecordExitsTwoWithTheConversionMessage) {
  const std::string file = WriteUpgradeFile(":03002000AAG7CC00\r\n");
  const ProcessRun run = RunProgram("info '" + file + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, file + ":1: '0xG7' is not a valid integer value.\n");
}

TEST_F(KavroCliProcessTest, MissingFileExitsTwo) {
  const std::string missing = Scratch(".ufw");
  const ProcessRun run = RunProgram("info '" + missing + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Can't open the upgrade file " + missing +
                        " (No such file or directory). Check the path and the file's name.\n");
}

TEST_F(KavroCliProcessTest, UsageErrorExitsTwoWithAHint) {
  const ProcessRun run = RunProgram("info");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "kavro-cli: info needs the upgrade file to load.\n"
            "Try 'kavro-cli --help' for more information.\n");
}

// As a user types them: options after the command, a bare --simulate
// before it, and a file whose name begins with a dash after --.
TEST_F(KavroCliProcessTest, StandardFormsAsTyped) {
  // In the working folder, so that the name as given begins with the dash.
  const std::string odd = "-odd_" + std::to_string(getpid()) + ".ufw";
  std::ofstream(odd) << ":0100300055FF\r\n";
  const ProcessRun info = RunProgram("info -- '" + odd + "'");
  std::remove(odd.c_str());
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(info.out.starts_with("Upgrade file: " + odd + "\n")) << info.out;
  const ProcessRun check = RunProgram("--simulate check -q");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "Device : Mega103   - 1E 01 01\n");
  EXPECT_EQ(check.err, "");
}

TEST_F(KavroCliProcessTest, HelpExitsZero) {
  const ProcessRun run = RunProgram("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: kavro-cli")) << run.out;
}

}  // namespace
