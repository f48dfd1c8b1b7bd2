#include "cables/cable_command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>

#include "cables/option_checks.h"
#include "command_line/completion_words.h"
#include "command_line/configuration_file.h"
#include "command_line/error_line.h"
#include "device/waits.h"

namespace {

constexpr std::uint32_t kMaxPaceMicroseconds = 1'000'000;

constexpr const char* kCableOptionsGroup = "Cable options";

// The heading of the options that choose a cable, and the default, as this
// system offers them.
std::string CablesGroup() {
  const char* by_default = DefaultCable().as_default;
  return by_default != nullptr ? std::string("Cables (choose one; by default ") + by_default + ")"
                               : "Cables (choose one)";
}

std::optional<std::string> PaceProblem(const std::string& text) {
  if (!WholeNumber(text, kMaxPaceMicroseconds)) {
    return "takes a whole number of microseconds from 0 to " +
           std::to_string(kMaxPaceMicroseconds) + ", not '" + text + "'";
  }
  return std::nullopt;
}

std::optional<std::string> SckHzProblem(const std::string& text) {
  if (WholeNumber(text, kFastestSckHz).value_or(0) == 0) {
    return "takes a clock in Hz from 1 to " + std::to_string(kFastestSckHz) +
           " (a quarter of the ATmega103's fastest crystal), not '" + text + "'";
  }
  return std::nullopt;
}

std::optional<double> SupplyVolts(const std::string& text) {
  double volts = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), volts);
  if (text.empty() || result != std::errc() || end != text.data() + text.size() ||
      !SupplyPageWriteWaitMs(volts)) {
    return std::nullopt;
  }
  return volts;
}

std::optional<std::string> VccProblem(const std::string& text) {
  if (!SupplyVolts(text)) {
    return "takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, not '" + text + "'";
  }
  return std::nullopt;
}

// The cables given on the command line or in the configuration file:
// none (the default stays), one, or too many, which the file's lines name
// where they come from it.
void ChooseCable(const CLI::App& app, const CableTable& table, const std::vector<CLI::Option*>& choosers,
                 CableOptions& options) {
  const CableEntry* chosen = nullptr;
  std::vector<std::string> given;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (choosers[i] == nullptr || choosers[i]->count() == 0) {
      continue;
    }
    given.push_back(choosers[i]->get_name());
    chosen = table[i];
  }
  if (given.size() > 1) {
    const std::optional<std::string> lines = ConfigurationLinesOf(app, given);
    throw CLI::ExcludesError(lines ? *lines + ": " + AfterPrefix(ChooseOneCable(table)) : ChooseOneCable(table),
                             CLI::ExitCodes::ExcludesError);
  }
  if (chosen == nullptr) {
    return;
  }
  if (!chosen->offered) {
    throw CLI::ValidationError(chosen->chooser, "is not available on this system");
  }
  options.entry = chosen;
}

}  // namespace

void AddCableOptions(CLI::App& app, CableOptions& options, const CableTable& table) {
  const std::string cable_group = kCableOptionsGroup;
  const std::string cables_group = CablesGroup();
  std::vector<CLI::Option*> choosers;
  auto checks = std::make_shared<std::vector<std::function<void()>>>();
  std::vector<std::vector<const CLI::Option*>> own_options;
  for (const CableEntry* entry : table) {
    const std::vector<CLI::Option*> before = app.get_options();
    CLI::Option* chooser = entry->add_options({app, options, *entry, entry->offered ? cable_group : "", *checks});
    // The help lists the cables apart from their options, so that a row
    // added to the table is one more of them.
    if (chooser != nullptr && entry->offered) {
      chooser->group(cables_group);
    }
    choosers.push_back(chooser);
    std::vector<const CLI::Option*>& own = own_options.emplace_back();
    for (CLI::Option* option : app.get_options()) {
      if (std::find(before.begin(), before.end(), option) == before.end()) {
        own.push_back(option);
      }
    }
  }
  // A cable chosen on the command line takes the place of the
  // configuration file's, with all its options.
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::vector<const CLI::Option*> other_choosers;
    for (std::size_t j = 0; j < table.size(); ++j) {
      if (j != i && choosers[j] != nullptr) {
        other_choosers.push_back(choosers[j]);
      }
    }
    for (const CLI::Option* option : own_options[i]) {
      ReplacedOnTheCommandLine(app, option, other_choosers);
    }
  }
  app.parse_complete_callback([&app, &options, table, choosers, checks] {
    ChooseCable(app, table, choosers, options);
    if (!options.entry->has_clock) {
      const CableEntry& cable = *options.entry;
      RefuseSckHzFor(cable.chooser != nullptr ? cable.chooser : cable.as_default, app);
    }
    for (const std::function<void()>& check : *checks) {
      check();
    }
  });
  CLI::Option* trace = app.add_option("--trace", options.trace_path, "record every port access in FILE")
                           ->option_text("FILE")
                           ->check(Takes(NeedsValue))
                           ->group(cable_group);
  NamesAFile(trace);
  app.add_option("--pace", options.pace_microseconds,
                 "wait after every port access, for slow targets\n(default 0)")
      ->option_text("MICROSECONDS")
      ->check(Takes(PaceProblem))
      ->group(cable_group);
  app.add_option("--sck-hz", options.sck_hz,
                 "the clock of the USB and SPI cables, in Hz\n(default " +
                     std::to_string(kDefaultSckHz) + ")")
      ->option_text("N")
      ->check(Takes(SckHzProblem))
      ->group(cable_group);
  app.add_option_function<std::string>(
         "--vcc", [&options](const std::string& text) { options.supply_volts = SupplyVolts(text); },
         "the board's supply in volts, from 3.2 to 5.5: the\n"
         "chip's shortest waits for it (default: waits right\n"
         "for any supply)")
      ->option_text("VOLTS")
      ->check(Takes(VccProblem))
      ->group(cable_group);
  app.add_flag("--wait", options.wait_for_cable,
               "wait while another program uses the port or the\n"
               "simulated chip, instead of stopping")
      ->group(cable_group);
}

std::string CableCaption(const CableOptions& options) {
  if (options.entry == &DefaultCable() && options.settings == CableOptions{}.settings) {
    return {};
  }
  const CableEntry& entry = *options.entry;
  return entry.caption != nullptr ? entry.caption(options) : entry.describe(options);
}

std::string DescribeCable(const CableOptions& options) {
  std::string described = options.entry->describe(options);
  if (options.pace_microseconds > 0) {
    described += ", " + std::to_string(options.pace_microseconds) + " us after every access";
  }
  if (!options.trace_path.empty()) {
    described += ", traced to " + options.trace_path;
  }
  return described;
}
