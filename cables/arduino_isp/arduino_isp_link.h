#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "cables/arduino_isp/isp_sketch.h"
#include "device/link.h"

// The sketch's own wait after it commits a page, before it replies.
inline constexpr std::uint32_t kSketchCommitMs = 30;

// The link of the Arduino cable: the ISP sketch (isp_sketch.h) drives the
// target's lines, so the line states are its programming mode: entered
// ('P': /RES held, a /RES pulse, its own Programming Enable) for all-low
// and held, left ('Q': /RES released) for the others, which after an erase
// is the /RES pulse that the chip needs.
//
// Instructions go as one universal command each, except:
// - a whole page (its 256 loads, then Write Program Memory Page at the
//   page's start) as one program-page command. The sketch commits it and
//   waits 30 ms before it replies, where the chip may need up to 56: the
//   reply is collected before anything else is sent, and then the rest of
//   the chip's page-write wait (device/waits.h) is waited out;
// - reads of consecutive flash words (low byte, then high) or EEPROM bytes
//   as read-page commands of up to 256 bytes;
// - Programming Enable: the sketch gives back only an instruction's fourth
//   byte, not the echo of the third, so the enable is answered with the
//   echo (0x53) when signature byte 0 then reads as something a chip drives
//   (neither 0x00 nor 0xFF), and 0x00 otherwise.
// Every reply is read back in sync: a board that answers out of turn, falls
// silent or hangs up is the cable's failure, after which nothing more is
// sent and replies read as 0. When it goes, the link leaves programming
// mode (the target runs).
class ArduinoIspLink final : public Link {
 public:
  explicit ArduinoIspLink(std::unique_ptr<IspSketch> sketch);
  ArduinoIspLink(const ArduinoIspLink&) = delete;
  ArduinoIspLink& operator=(const ArduinoIspLink&) = delete;
  ~ArduinoIspLink() override;

  void SetLines(LineState state) override;
  void Send(std::span<const Instruction> instructions) override;
  void Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) override;
  std::optional<Error> TakeFailure() override;

 private:
  void Settle();
  std::uint8_t Universal(const Instruction& instruction);
  bool LoadAddress(std::uint16_t word_address);
  void ProgramPage(std::span<const Instruction> page);
  Reply Enable(const Instruction& instruction);
  // Reads a run from `instructions` (as many as read-page takes), giving
  // its replies to `take`: how many it handled, or 0 where none starts.
  std::size_t ReadRun(std::span<const Instruction> instructions, std::size_t first,
                      const ReplyTaker& take, bool& stopped);

  std::unique_ptr<IspSketch> sketch_;
  bool programming_ = false;
  bool page_posted_ = false;
};
