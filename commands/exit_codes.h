#pragma once

// The exit status of kavro-cli, one per kind of ending.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitDeviceOrCheckFailed = 1;
inline constexpr int kExitUsageOrFileError = 2;
// As a shell reports a command stopped by Ctrl+C (128 + SIGINT).
inline constexpr int kExitInterrupted = 130;
// As a shell reports a program that signal n ended.
inline constexpr int ExitStatusOfSignal(int signal_number) { return 128 + signal_number; }
