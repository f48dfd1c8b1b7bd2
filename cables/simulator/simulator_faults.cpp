#include "cables/simulator/simulator_faults.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "cables/option_checks.h"
#include "sim/simulated_target.h"

namespace {

// A pulled cable leaves the port's status input to its pull-up.
constexpr bool kFloatingMiso = true;
constexpr std::uint32_t kMaxBusyMilliseconds = 60'000;

std::optional<std::array<std::uint8_t, 3>> Signature(std::string_view text) {
  std::array<std::uint8_t, 3> bytes{};
  if (text.size() != 2 * bytes.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char* first = text.data() + 2 * i;
    const auto [end, result] = std::from_chars(first, first + 2, bytes[i], 16);
    if (result != std::errc() || end != first + 2) {
      return std::nullopt;
    }
  }
  return bytes;
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '\'').append(text).append(1, '\'');
  return quoted;
}

std::string Hex(const std::array<std::uint8_t, 3>& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X", bytes[0], bytes[1], bytes[2]);
  return text;
}

}  // namespace

std::optional<std::string> ParseSimulatorFault(const std::string& text, SimulatorFaults& faults) {
  const std::string_view fault(text);
  const std::size_t equals = fault.find('=');
  const std::string_view name = fault.substr(0, equals);
  const std::string_view value =
      equals == std::string_view::npos ? std::string_view() : fault.substr(equals + 1);
  if (fault == "absent") {
    faults.absent = true;
  } else if (name == "signature" && equals != std::string_view::npos) {
    faults.signature = Signature(value);
    if (!faults.signature) {
      return "signature= takes three bytes as six hexadecimal digits, such as 1E9701, not " +
             Quoted(value);
    }
  } else if (name == "unplug-after" && equals != std::string_view::npos) {
    faults.unplug_after = WholeNumber<std::uint64_t>(value, UINT64_MAX);
    if (!faults.unplug_after) {
      return "unplug-after= takes a whole number of instructions, not " + Quoted(value);
    }
  } else if (name == "stuck-miso" && (value == "0" || value == "1")) {
    faults.stuck_miso = value == "1";
  } else if (name == "stuck-miso") {
    return "stuck-miso= takes 0 or 1, not " + Quoted(value);
  } else {
    return "takes absent, signature=XXXXXX, unplug-after=N or stuck-miso=0|1, not " + Quoted(fault);
  }
  return std::nullopt;
}

std::optional<std::string> ParseBusyTimes(const std::string& text, SimulatorFaults& faults) {
  SimulatedBusyTimes& times = faults.busy;
  std::string_view rest(text);
  while (true) {
    const std::string_view item = rest.substr(0, rest.find(','));
    const std::size_t equals = item.find('=');
    const std::string_view name = item.substr(0, equals);
    const std::optional<std::uint32_t> milliseconds =
        equals == std::string_view::npos
            ? std::nullopt
            : WholeNumber<std::uint32_t>(item.substr(equals + 1), kMaxBusyMilliseconds);
    std::optional<std::uint32_t>* field = name == "page"    ? &times.page_ms
                           : name == "erase" ? &times.erase_ms
                           : name == "lock"  ? &times.lock_ms
                                             : nullptr;
    if (field == nullptr || !milliseconds) {
      return "takes page=MS,erase=MS,lock=MS (any of them, whole milliseconds up to " +
             std::to_string(kMaxBusyMilliseconds) + "), not " + Quoted(item);
    }
    *field = milliseconds;
    if (item.size() == rest.size()) {
      break;
    }
    rest.remove_prefix(item.size() + 1);
  }
  return std::nullopt;
}

void ApplySimulatorFaults(const SimulatorFaults& faults, SimulatedTarget& target) {
  if (faults.signature) {
    target.SetSignature(*faults.signature);
  }
  BusyTimes times;
  times.flash_ms = faults.busy.page_ms.value_or(times.flash_ms);
  times.erase_ms = faults.busy.erase_ms.value_or(times.erase_ms);
  times.lock_ms = faults.busy.lock_ms.value_or(times.lock_ms);
  target.SetBusyTimes(times);
  if (faults.stuck_miso) {
    target.StickMiso(*faults.stuck_miso);
  }
  if (faults.unplug_after) {
    target.UnplugAfterInstructions(*faults.unplug_after, kFloatingMiso);
  }
  if (faults.absent) {
    target.Unplug(kFloatingMiso);
  }
}

std::string DescribeSimulatorFaults(const SimulatorFaults& faults) {
  std::string described;
  const auto add = [&described](const std::string& fault) {
    described += (described.empty() ? "" : ", ") + fault;
  };
  if (faults.absent) {
    add("absent");
  }
  if (faults.signature) {
    add("signature " + Hex(*faults.signature));
  }
  if (faults.unplug_after) {
    add("unplugged after " + std::to_string(*faults.unplug_after) + " instructions");
  }
  if (faults.stuck_miso) {
    add(std::string("MISO stuck at ") + (*faults.stuck_miso ? "1" : "0"));
  }
  const auto busy = [&add](const char* what, const std::optional<std::uint32_t>& milliseconds) {
    if (milliseconds) {
      add("busy " + std::to_string(*milliseconds) + " ms after " + what);
    }
  };
  busy("a page write", faults.busy.page_ms);
  busy("the erase", faults.busy.erase_ms);
  busy("the lock-bit write", faults.busy.lock_ms);
  return described;
}
