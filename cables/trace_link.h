#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cables/trace_writer.h"
#include "device/link.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/opening.h"

// Records what is asked of a link that sends whole instructions, one line
// each, through a TraceWriter:
//   <microseconds since start> L all-low|held|reset-released|released
//   <microseconds since start> S <instruction, 8 hex digits>
//   <microseconds since start> X <instruction, 8 hex digits> <reply, 8 hex digits>
// L is a line state, S an instruction sent without its reply, X one
// exchanged, with the reply handed to the command (none after the command
// said it had enough). A batch is traced as its instructions; the time is
// when the line was recorded: S before the batch goes, X when its reply
// comes.
class TraceLink final : public Link {
 public:
  TraceLink(Link& inner, std::unique_ptr<TraceWriter> writer);

  void SetLines(LineState state) override;
  void Send(std::span<const Instruction> instructions) override;
  void Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) override;
  std::optional<Error> TakeFailure() override;

  // Writes what is buffered and closes the file: the first write or close
  // that failed, or nothing.
  std::optional<Error> Close();

 private:
  Link& inner_;
  std::unique_ptr<TraceWriter> writer_;
};

// Creates (or empties) the trace file at `path` and wraps `inner`, which
// must outlive the result.
Opening<TraceLink> OpenLinkTrace(const std::string& path, Link& inner, Clock& clock);
