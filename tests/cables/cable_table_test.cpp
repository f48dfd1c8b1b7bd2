// A row added to the cable table shows everywhere the table reaches: the
// help, "Choose one cable", the choice, -v, the opening and the listing;
// and the bash completion offers every option of the table's rows.
#include "cables/cable_table.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <iterator>
#include <set>
#include <sstream>

#include "cables/cable.h"
#include "cables/cable_command_line.h"
#include "cables/simulator/simulator_cable.h"
#include "command_line/command_line_parsing.h"
#include "command_line/completion_words.h"
#include "device/installation.h"
#include "tests/support/recording_backend.h"

namespace {

RecordingBackend* dummy_port = nullptr;

// The dummy's own settings, in its own files as a real cable's would be.
struct DummySettings {
  std::string line;

  bool operator==(const DummySettings&) const = default;
};

CLI::Option* AddDummyOptions(const CableSetup& setup) {
  CLI::Option* chooser = setup.app.add_flag_callback("--dummy", [] {}, "a cable for tests")->group(setup.group);
  setup.app.add_option("--dummy-line", setup.options.settings.Get<DummySettings>().line, "the dummy's line")
      ->option_text("LINE")
      ->group(setup.group);
  return chooser;
}

Opening<OpenedCable> OpenDummy(const CableOptions&) {
  auto opened = std::make_unique<OpenedCable>();
  auto port = std::make_unique<RecordingBackend>();
  dummy_port = port.get();
  opened->port = std::move(port);
  return {std::move(opened), std::nullopt};
}

const CableEntry kDummy{
    .name = "dummy cables",
    .chooser = "--dummy",
    .offered = true,
    .as_default = nullptr,
    .add_options = AddDummyOptions,
    .open = OpenDummy,
    .describe = [](const CableOptions& options) { return "the dummy on line " + options.settings.Get<DummySettings>().line; },
    .explain = [](Error& error) {
      error.lead = "Can't use the dummy " + error.object;
      error.hint = "Plug it in.";
    },
    .list = [](const CableLookout&, std::ostream& out) { out << "  dummy0\n"; },
    .add_files = nullptr,
};

CableTable WithDummy() {
  CableTable table = Cables();
  table.push_back(&kDummy);
  return table;
}

struct Parsed {
  CableOptions options;
  std::optional<Error> problem;
  std::string help;
};

Parsed Parse(const std::vector<std::string>& arguments, const CableTable& table) {
  Parsed parsed;
  const std::unique_ptr<CLI::App> app = MakeCommandLine("kavro-cli", "1", "Usage: kavro-cli", "");
  AddCableOptions(*app, parsed.options, table);
  std::ostringstream out;
  parsed.problem = ParseCommandLine(*app, arguments, out).problem;
  parsed.help = app->help();
  return parsed;
}

// The help's group under `heading`, up to the blank line that ends it.
std::string HelpGroup(const std::string& help, const std::string& heading) {
  const std::size_t start = help.find("\n" + heading + ":\n");
  if (start == std::string::npos) {
    return {};
  }
  return help.substr(start + 1, help.find("\n\n", start + 1) - start);
}

TEST(CableTableTest, ADummyRowIsInTheHelpTheChoiceAndTheListing) {
  const CableTable table = WithDummy();
  const Parsed help = Parse({}, table);
  const std::string cables = HelpGroup(help.help, "Cables (choose one; by default the parallel-port driver)");
  EXPECT_NE(cables.find("\n  --dummy   "), std::string::npos) << help.help;
  EXPECT_NE(cables.find("a cable for tests"), std::string::npos) << help.help;
  EXPECT_NE(HelpGroup(help.help, "Cable options").find("\n  --dummy-line LINE "), std::string::npos) << help.help;
  EXPECT_EQ(cables.find("--dummy-line"), std::string::npos) << "not a cable:\n" << help.help;
  EXPECT_TRUE(CableNames(table).ends_with(", the simulated ATmega103 and dummy cables")) << CableNames(table);

  const Parsed both = Parse({"--dummy", "--simulate"}, table);
  ASSERT_TRUE(both.problem);
  EXPECT_EQ(Sentence(*both.problem), "Choose one cable: --port, --direct-io, --gpio, --spidev, --ftdi, --usbasp, --arduino-isp, --simulate or --dummy.");

  const Parsed chosen = Parse({"--dummy", "--dummy-line", "7"}, table);
  ASSERT_FALSE(chosen.problem) << Sentence(*chosen.problem);
  EXPECT_EQ(chosen.options.entry, &kDummy);
  EXPECT_EQ(DescribeCable(chosen.options), "the dummy on line 7");

  std::ostringstream listing;
  ListCables(CableLookout{}, listing, table);
  EXPECT_NE(listing.str().find("Dummy cables (--dummy):\n  dummy0\n"), std::string::npos) << listing.str();
}

TEST(CableTableTest, TheChosenRowOpensTheCableThatIsInstalled) {
  CableOptions options;
  options.entry = &kDummy;
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(&InstalledPortBackend(), dummy_port);
}

TEST(CableTableTest, ARowThisSystemLacksIsHiddenAndRefused) {
  CableEntry lacking = kDummy;
  lacking.offered = false;
  CableTable table = Cables();
  table.push_back(&lacking);
  const Parsed help = Parse({}, table);
  EXPECT_EQ(help.help.find("--dummy"), std::string::npos) << help.help;
  const Parsed given = Parse({"--dummy"}, table);
  ASSERT_TRUE(given.problem);
  EXPECT_EQ(Sentence(*given.problem), "--dummy is not available on this system.");
}

// The names in the list LIST of the completion words of a program with the
// table's cables.
std::set<std::string> CompletionList(const CableTable& table, const std::string& list) {
  const std::unique_ptr<CLI::App> app = MakeCommandLine("kavro-cli", "1", "Usage: kavro-cli", "");
  CableOptions options;
  AddCableOptions(*app, options, table);
  std::istringstream lines(CompletionWords(*app));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == list) {
      return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    }
  }
  return {};
}

TEST(CableTableTest, TheCompletionOffersEveryOptionOfTheRowsWithWhatItsValueIs) {
  const CableTable table = WithDummy();
  const std::set<std::string> options = CompletionList(table, "options");
  for (const char* option : {"--dummy", "--dummy-line", "--port", "--gpio", "--simulate", "--simulate=", "--trace"}) {
    EXPECT_TRUE(options.contains(option)) << option;
  }
  EXPECT_EQ(CompletionList(table, "file-value-options"), (std::set<std::string>{"--simulate=", "--trace"}));
  EXPECT_EQ(CompletionList(table, "device-value-options"), (std::set<std::string>{"--arduino-isp", "--port", "--spidev"}));
  EXPECT_EQ(CompletionList(table, "other-value-options"),
            (std::set<std::string>{"--baud", "--dummy-line", "--ftdi-mode", "--ftdi-pins", "--ftdi=", "--gpio", "--pace",
                                   "--port-address", "--sck-hz", "--simulate-busy", "--simulate-fault",
                                   "--spi-reset", "--usbasp=", "--vcc"}));
}

TEST(CableTableTest, TheCompletionLeavesOutARowThisSystemLacks) {
  CableEntry lacking = kDummy;
  lacking.offered = false;
  CableTable table = Cables();
  table.push_back(&lacking);
  const std::set<std::string> options = CompletionList(table, "options");
  EXPECT_FALSE(options.contains("--dummy"));
  EXPECT_FALSE(options.contains("--dummy-line"));
}

}  // namespace
