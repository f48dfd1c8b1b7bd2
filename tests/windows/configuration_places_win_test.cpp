// Where both programs look for their configuration file on Windows: the
// user's roaming folder, then every user's, named in the help, and a
// user's name outside the ANSI code page kept.
#include <windows.h>

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "command_line/command_line_parsing.h"
#include "command_line/configuration_file.h"

namespace {

// Sets a variable for the test, and puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(name, old, 32768);
    if (length > 0 && length < 32768) {
      old_ = std::wstring(old, length);
    }
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

TEST(ConfigurationPlacesOnWindowsTest, TheRoamingFolderThenProgramDataInUtf8) {
  const ScopedVariable app_data(L"APPDATA", L"C:\\Users\\J\u00fcrgen \u0141\u00f3d\u017a\\AppData\\Roaming");
  const ScopedVariable program_data(L"ProgramData", L"D:\\ProgramData");
  const ConfigurationPlaces places = ConfigurationPlacesHere();
  EXPECT_EQ(places.user_file,
            "C:\\Users\\J\xC3\xBCrgen \xC5\x81\xC3\xB3\x64\xC5\xBA\\AppData\\Roaming\\kavro-upgrade\\kavro.conf");
  EXPECT_EQ(places.system_file, "D:\\ProgramData\\kavro-upgrade\\kavro.conf");
}

TEST(ConfigurationPlacesOnWindowsTest, NoRoamingFolderMeansOnlyProgramData) {
  const ScopedVariable app_data(L"APPDATA", nullptr);
  const ScopedVariable program_data(L"ProgramData", L"C:\\ProgramData");
  const ConfigurationPlaces places = ConfigurationPlacesHere();
  EXPECT_EQ(places.user_file, "");
  EXPECT_EQ(places.system_file, "C:\\ProgramData\\kavro-upgrade\\kavro.conf");
}

TEST(ConfigurationPlacesOnWindowsTest, TheHelpNamesWindowsPlaces) {
  const std::unique_ptr<CLI::App> app = MakeCommandLine("kavro-cli", "1", "Usage: kavro-cli", "");
  AddConfigurationFile(*app, {});
  const std::string help = app->help();
  EXPECT_NE(help.find("%APPDATA%\\kavro-upgrade\\kavro.conf"), std::string::npos) << help;
  EXPECT_NE(help.find("%ProgramData%\\kavro-upgrade\\kavro.conf"), std::string::npos) << help;
  EXPECT_EQ(help.find("/etc"), std::string::npos) << help;
}

}  // namespace
