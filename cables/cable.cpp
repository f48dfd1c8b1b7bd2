#include "cables/cable.h"

#include "cables/paced_backend.h"
#include "cables/trace_backend.h"
#include "cables/trace_link.h"
#include "device/installation.h"

std::vector<FileInUse> CableFiles(const CableOptions& options) {
  std::vector<FileInUse> files;
  const std::string& trace = options.trace_path;
  if (!trace.empty()) {
    files.push_back({FileInUse::Use::Written, trace, "the trace " + trace, "the trace to " + trace,
                     Error::Kind::CreateTrace});
  }
  if (options.entry->add_files != nullptr) {
    options.entry->add_files(options, files);
  }
  return files;
}

Opening<Cable> Cable::Open(const CableOptions& options) {
  if (std::optional<Error> error = RefuseOutputs(CableFiles(options))) {
    return {nullptr, std::move(error)};
  }
  Opening<OpenedCable> opened = options.entry->open(options);
  if (opened.error) {
    return {nullptr, std::move(opened.error)};
  }
  std::unique_ptr<Cable> cable(new Cable(std::move(opened.opened)));
  Clock& clock = InstalledClock();
  if (cable->opened_->link != nullptr) {
    Link* outermost_link = cable->opened_->link.get();
    if (!options.trace_path.empty()) {
      Opening<TraceLink> trace = OpenLinkTrace(options.trace_path, *outermost_link, clock);
      if (trace.error) {
        return {nullptr, std::move(trace.error)};
      }
      cable->trace_link_ = std::move(trace.opened);
      outermost_link = cable->trace_link_.get();
    }
    InstallLink(outermost_link);
    cable->installed_ = true;
    return {std::move(cable), std::nullopt};
  }
  PortBackend* outermost = cable->opened_->port.get();
  if (options.pace_microseconds > 0) {
    cable->paced_ = std::make_unique<PacedBackend>(*outermost, clock, options.pace_microseconds);
    outermost = cable->paced_.get();
  }
  if (!options.trace_path.empty()) {
    Opening<TraceBackend> trace = OpenTrace(options.trace_path, *outermost, clock);
    if (trace.error) {
      return {nullptr, std::move(trace.error)};
    }
    cable->trace_ = std::move(trace.opened);
    outermost = cable->trace_.get();
  }
  InstallPortBackend(outermost);
  cable->installed_ = true;
  return {std::move(cable), std::nullopt};
}

Cable::Cable(std::unique_ptr<OpenedCable> opened) : opened_(std::move(opened)) {}

// A cable that failed to open never installed itself, and must not take
// away the one that is installed.
Cable::~Cable() {
  if (installed_) {
    if (opened_->link != nullptr) {
      InstallLink(nullptr);
    } else {
      InstallPortBackend(nullptr);
    }
  }
}

std::vector<Error> Cable::Finish() {
  std::vector<Error> errors;
  for (std::optional<Error> error : {opened_->finish ? opened_->finish() : std::nullopt, CloseTrace()}) {
    if (error) {
      errors.push_back(std::move(*error));
    }
  }
  return errors;
}

std::optional<Error> Cable::CloseTrace() {
  if (trace_link_ != nullptr) {
    return trace_link_->Close();
  }
  return trace_ != nullptr ? trace_->Close() : std::nullopt;
}

std::optional<Error> Cable::TakePortFailure() {
  if (opened_->link != nullptr) {
    return opened_->link->TakeFailure();
  }
  return opened_->port != nullptr ? opened_->port->TakeFailure() : std::nullopt;
}
