#include "cables/simulator/simulator_cable.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <utility>

#include "cables/simulator/simulator_faults.h"
#include "command_line/completion_words.h"
#include "device/installation.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/virtual_clock.h"
#include "sim/busy_operation.h"
#include "sim/simulated_target.h"

namespace {

constexpr const char* kSimulatorGroup = "Simulator options (with --simulate)";

CLI::Option* AddOptions(const CableSetup& setup) {
  CLI::App& app = setup.app;
  CableOptions& options = setup.options;
  // A flag, so that its value comes only as --simulate=STATE and the
  // argument after a bare --simulate stays the command.
  CLI::Option* simulate =
      app.add_flag("--simulate{}", SimulatorSettings(options).state_path,
                   "a simulated ATmega103; STATE keeps its memories in\na file")
          ->option_text("[=STATE]")
          ->group(setup.group);
  NamesAFile(simulate);
  CLI::Option* fault = app.add_option_function<std::vector<std::string>>(
         "--simulate-fault",
         [&options](const std::vector<std::string>& faults) {
           for (const std::string& fault : faults) {
             if (const auto problem = ParseSimulatorFault(fault, SimulatorSettings(options).faults)) {
               throw CLI::ValidationError("--simulate-fault", *problem);
             }
           }
         },
         // The forms stand deeper than the description, so that help2man
         // reads them as a list of their own.
         "break the simulated chip; give it again for more\n"
         "faults:\n"
         "  absent            no chip on the cable\n"
         "  signature=XXXXXX  the chip answers with these\n"
         "                    three bytes (1E9601)\n"
         "  unplug-after=N    the cable drops after N\n"
         "                    complete instructions\n"
         "  stuck-miso=0|1    MISO reads that level whatever\n"
         "                    the chip sends")
      ->option_text("FAULT")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->needs(simulate)
      ->group(kSimulatorGroup);
  OffersValues(fault, [] {
    return std::vector<std::string>{"absent", "signature=", "unplug-after=", "stuck-miso=0", "stuck-miso=1"};
  });
  const BusyTimes own;
  app.add_option_function<std::string>(
         "--simulate-busy",
         [&options](const std::string& times) {
           if (const auto problem = ParseBusyTimes(times, SimulatorSettings(options).faults)) {
             throw CLI::ValidationError("--simulate-busy", *problem);
           }
         },
         "how long the simulated chip stays busy after a page\n"
         "write, the erase and the lock-bit write, in\n"
         "milliseconds, for a chip slower or faster than\n"
         "published\n"
         "(its own: page=" + std::to_string(own.flash_ms) + ",erase=" + std::to_string(own.erase_ms) +
             ",lock=" + std::to_string(own.lock_ms) + ")")
      ->option_text("page=MS,erase=MS,lock=MS")
      ->needs(simulate)
      ->group(kSimulatorGroup);
  return simulate;
}

std::unique_ptr<SimulatedTarget> MakeSimulator(Clock& clock) {
  // On a virtual clock every access costs simulated time, as on hardware.
  if (auto* virtual_clock = dynamic_cast<VirtualClock*>(&clock)) {
    return std::make_unique<SimulatedTarget>(*virtual_clock);
  }
  return std::make_unique<SimulatedTarget>(clock);
}

// The chip and its state file, for the cable's last step.
struct StateFile {
  SimulatedTarget* chip = nullptr;  // the cable's port
  std::string path;
  bool existed = false;
  FileDescriptor lock;  // the state file's own
};

// Keeps the chip's memories in its state file: a new file, or one whose
// chip has changed. A chip that was only read leaves its file as it was.
// The state file's own lock is given up first: the save puts a new file in
// the name's place, and Windows replaces no file that is held open.
std::optional<Error> SaveState(StateFile& state) {
  if (state.existed && !state.chip->Changed()) {
    return std::nullopt;
  }
  state.lock.Close();
  return state.chip->SaveStateFile(state.path);
}

// The chip's two locks: the lock file, which every link to the state file
// shares, and the state file itself, which its hard links share. Where the
// lock file cannot be made (a read-only folder), a command that only reads
// runs with the second alone.
std::optional<Error> LockState(const CableOptions& options, OpenedCable& opened, StateFile& state) {
  const std::string& path = SimulatorSettings(options).state_path;
  Opening<FileDescriptor> beside = LockBeside(path, options.wait_for_cable);
  if (beside.error && (options.writes_chip || beside.error->kind == Error::Kind::ChipInUse)) {
    return beside.error;
  }
  Opening<FileDescriptor> itself = LockItself(path, options.wait_for_cable, "the simulated chip " + path);
  if (itself.error && itself.error->kind == Error::Kind::ChipInUse) {
    return itself.error;
  }
  if (itself.error && beside.error) {
    return beside.error;
  }
  // Without the file's own lock, there is no file yet, or one that the load
  // will refuse with the reason: the lock file is enough.
  if (beside.opened) {
    opened.lock = std::move(*beside.opened);
  }
  if (itself.opened) {
    state.lock = std::move(*itself.opened);
  }
  return std::nullopt;
}

Opening<OpenedCable> Open(const CableOptions& options) {
  auto opened = std::make_unique<OpenedCable>();
  std::unique_ptr<SimulatedTarget> simulator = MakeSimulator(InstalledClock());
  if (!SimulatorSettings(options).state_path.empty()) {
    // Shared: the cable's finish step is copied, its lock is not.
    auto state = std::make_shared<StateFile>();
    state->chip = simulator.get();
    state->path = SimulatorSettings(options).state_path;
    if (std::optional<Error> error = LockState(options, *opened, *state)) {
      return {nullptr, std::move(error)};
    }
    state->existed = PathExists(state->path);
    if (std::optional<Error> error = simulator->LoadStateFile(state->path)) {
      return {nullptr, std::move(error)};
    }
    opened->finish = [state] { return SaveState(*state); };
  }
  ApplySimulatorFaults(SimulatorSettings(options).faults, *simulator);
  opened->port = std::move(simulator);
  return {std::move(opened), std::nullopt};
}

std::string Describe(const CableOptions& options) {
  std::string details = SimulatorSettings(options).state_path.empty() ? "a fresh chip" : "state file " + SimulatorSettings(options).state_path;
  if (const std::string faults = DescribeSimulatorFaults(SimulatorSettings(options).faults); !faults.empty()) {
    details += "; faults: " + faults;
  }
  return "a simulated ATmega103 (" + details + ")";
}

std::string Caption(const CableOptions& options) {
  const std::string& state = SimulatorSettings(options).state_path;
  return state.empty() ? "simulated chip" : "simulated chip " + state;
}

// The state file, written when the command writes the chip or the file is
// not there yet, and its lock file.
void AddFiles(const CableOptions& options, std::vector<FileInUse>& files) {
  const std::string& state = SimulatorSettings(options).state_path;
  if (state.empty()) {
    return;
  }
  const bool saved = options.writes_chip || !PathExists(state);
  files.push_back({saved ? FileInUse::Use::Replaced : FileInUse::Use::Kept, state,
                   "the simulator state file " + state, "the simulator state to " + state,
                   saved ? Error::Kind::SaveStateFile : Error::Kind::ReadStateFile});
  const std::string lock = LockPathBeside(state);
  files.push_back({FileInUse::Use::Held, lock, "the lock file " + lock, {}, Error::Kind::CreateLockFile});
}

}  // namespace

const CableEntry& SimulatorCable() {
  static const CableEntry entry{
      .name = "the simulated ATmega103",
      .chooser = "--simulate",
      .offered = true,
      .as_default = nullptr,
      .add_options = AddOptions,
      .open = Open,
      .describe = Describe,
      // Its failures are of files, never of Kind::Cable.
      .explain = [](Error&) {},
      .list = [](const CableLookout&, std::ostream& out) { out << "  always there, nothing to connect\n"; },
      .add_files = AddFiles,
      .has_clock = false,
      .caption = Caption,
  };
  return entry;
}
