#pragma once

// How a device command ended, for callers that report it further (the
// command line's exit code); the window shows only the command's message.
enum class CommandOutcome {
  Succeeded,
  DeviceFailed,  // the device was missing or wrong, or a check found a difference
  PortUnusable,  // the cable could not be opened; the port was not touched
};
