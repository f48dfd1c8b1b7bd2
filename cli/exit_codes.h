#pragma once

// The exit status of kavro-cli.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitDeviceOrCheckFailed = 1;
inline constexpr int kExitUsageOrFileError = 2;
