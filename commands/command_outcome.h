#pragma once

#include <span>
#include <string>

#include "platform/error.h"

// Every way a device command ends. What each front end shows and how the
// command line exits follow from the value alone, through Describe(). A new
// value needs its row in the table of command_outcome.cpp, in this order.
enum class CommandOutcome {
  Upgraded,          // every page written and the lock bits programmed
  FoundMega103,      // check device: the first signature byte is Atmel's
  FoundMega603,      // check device: only the second reading gave 1E 96 01
  DeviceBlank,       // the whole flash reads 0xFF
  Verified,          // flash and EEPROM match the images
  FlashRead,         // the whole flash was read into FlashImage and the chip still answers
  TargetNotFound,    // the first Programming Enable was not answered
  DeviceNotFound,    // the same, as check device says it
  WrongDevice,       // the reconnect failed, or the signature is not Atmel's
  UnknownDevice,     // check device: no signature it knows
  EraseFailed,       // the enable after the erase was not answered, or a page is not erased
  TargetLost,        // the target stopped answering: its signature changed
  PageNotConfirmed,  // a written page does not read back what was sent
  LockNotConfirmed,  // the lock bits do not read back programmed
  ReadProtected,     // both lock bits are programmed: nothing can be read back
  NotBlank,          // the blank check found a byte other than 0xFF
  FlashMismatch,     // the flash differs from FlashImage
  EepromMismatch,    // the EEPROM differs from EepromImage
  NothingToProgram,  // the image holds no page to write; the port was not touched
  CableUnusable,     // the cable could not be opened; the port was not touched
  Interrupted,       // stopped by the user; the target was released
  CableFailed,       // the cable failed before the command had its outcome
};

// How the window shows an outcome: no box (the silent success of an
// upgrade), the plain message box, or the error box.
enum class BoxKind { None, Message, Error };

struct OutcomeDescription {
  CommandOutcome outcome;
  const char* name;  // lower case, for a report: "upgraded", "page_not_confirmed"
  const char* text;  // character for character as the window shows it
  BoxKind box;
  int exit_code;  // kavro-cli's exit status
};

const OutcomeDescription& Describe(CommandOutcome outcome);

// Every outcome, in the order of the values.
std::span<const OutcomeDescription> OutcomeTable();

// The outcome's text, then what exactly (a page, an address) when the
// command says more.
std::string OutcomeMessage(CommandOutcome outcome, const std::string& detail);

// What both front ends say when the cable cannot be used: the outcome's
// text, then why.
std::string CableUnusableMessage(const Error& error);
