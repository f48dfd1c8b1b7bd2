#include "platform/standard_streams.h"

// The C run-time opens descriptors 0 to 2 at start-up whatever handles the
// process was given (one without a handle is kept open with none), so no
// file opened later takes their numbers.
void HoldClosedStandardStreams() {}
