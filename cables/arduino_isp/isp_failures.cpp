#include "cables/arduino_isp/isp_failures.h"

#include <cerrno>
#include <cstdio>

#include "cables/device_nodes.h"

namespace {

Error Worded(const std::string& port, int error_number, std::string lead, std::string reason,
             std::string hint) {
  Error error{Error::Kind::Cable, port, error_number, std::move(reason)};
  error.lead = std::move(lead);
  error.hint = std::move(hint);
  return error;
}

std::string Hex(std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

constexpr const char* kRunAgain =
    "Check the board's USB cable and the wires to the ISP header, then run the command again; the "
    "command's message says what the chip holds.";

}  // namespace

Error NoBoardAnswers(const std::string& port) {
  return Worded(port, 0, "Can't use the Arduino on " + port,
                "no board answers on " + port +
                    ": is the ISP sketch loaded, and is the baud rate the sketch's?",
                "Load the ISP sketch from the Arduino examples onto the board, and give --baud "
                "the rate it was built for (19200 unless it was changed); kavro-cli cables lists "
                "the serial ports that look like boards.");
}

Error NotTheIspSketch(const std::string& port, const std::string& sign_on) {
  return Worded(port, 0, "Can't use the Arduino on " + port,
                "the board answers, but not as the ISP sketch: it signs on as '" + sign_on + "'",
                "Load the ISP sketch from the Arduino examples onto the board; nothing was sent "
                "to the target.");
}

Error IspPortFailureInUse(const std::string& port, int error_number) {
  // A serial port that hung up fails with EIO.
  const bool gone = error_number == EIO || DeviceWentAway(error_number);
  return Worded(port, error_number,
                "The cable failed: " + (gone ? "the serial port " + port + " hung up"
                                             : "talking to the board on " + port),
                {},
                gone ? "Check that the board is still plugged in (kavro-cli cables lists it), then "
                       "run the command again; the command's message says what the chip holds."
                     : kRunAgain);
}

Error IspBoardSilent(const std::string& port) {
  return Worded(port, ETIMEDOUT, "The cable failed: the board on " + port + " stopped answering",
                "no reply within a second", kRunAgain);
}

Error IspBoardOutOfTurn(const std::string& port, std::uint8_t got, std::uint8_t expected) {
  return Worded(port, 0, "The cable failed: the board on " + port + " answered out of turn",
                "it sent " + Hex(got) + " where the ISP sketch sends " + Hex(expected),
                "Check that the board runs the ISP sketch at the --baud rate and that nothing "
                "else talks to it, then run the command again; the command's message says what "
                "the chip holds.");
}
