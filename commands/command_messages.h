#pragma once

// The texts the device commands show, character for character.
inline constexpr const char* kCantFindDevice = "Can't find device!";
inline constexpr const char* kWrongDevice = "Wrong device!";
inline constexpr const char* kErrorAtErasing = "Error at eraseing device!";
inline constexpr const char* kDeviceLost = "Device lost during programming!";
inline constexpr const char* kDeviceNotFound = "Device NOT FOUND !!!";
inline constexpr const char* kDeviceMega103 = "Device : Mega103   - 1E 01 01";
inline constexpr const char* kDeviceMega603 = "Device : Mega603   - 1E 96 01";
inline constexpr const char* kDeviceUnknown = "Device : Unknown !";
inline constexpr const char* kDeviceBlank = "Device Blank";
inline constexpr const char* kDeviceNotBlank = "Device NOT Blank !!!";
inline constexpr const char* kFlashFault = "FLASH Verification FAULT!!!";
inline constexpr const char* kEepromFault = "EEPROM Verification FAULT!!!";
inline constexpr const char* kVerifyingOk = "Verifying OK";
