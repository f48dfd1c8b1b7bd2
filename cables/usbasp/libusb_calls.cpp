#include "cables/usbasp/libusb_calls.h"

#include <cerrno>

namespace {

const LibusbCalls*& Installed() {
  static const LibusbCalls* installed = nullptr;
  return installed;
}

}  // namespace

void InstallLibusbCalls(const LibusbCalls* calls) { Installed() = calls; }

const LibusbCalls* InstalledLibusbCalls(std::optional<Error>& error) {
  if (const LibusbCalls* calls = Installed()) {
    return calls;
  }
  return SystemLibusbCalls(error);
}

int ErrnoOfLibusb(int code) {
  switch (code) {
    case kLibusbErrorIo:
      return EIO;
    case kLibusbErrorInvalidParam:
      return EINVAL;
    case kLibusbErrorAccess:
      return EACCES;
    case kLibusbErrorNoDevice:
      return ENODEV;
    case kLibusbErrorNotFound:
      return ENOENT;
    case kLibusbErrorBusy:
      return EBUSY;
    case kLibusbErrorTimeout:
      return ETIMEDOUT;
    case kLibusbErrorOverflow:
      return EOVERFLOW;
    case kLibusbErrorPipe:
      return EPIPE;
    case kLibusbErrorInterrupted:
      return EINTR;
    case kLibusbErrorNoMem:
      return ENOMEM;
    case kLibusbErrorNotSupported:
      return ENOTSUP;
    default:
      return EIO;
  }
}

const char* LibusbErrorName(int code) {
  switch (code) {
    case kLibusbSuccess:
      return "LIBUSB_SUCCESS";
    case kLibusbErrorIo:
      return "LIBUSB_ERROR_IO";
    case kLibusbErrorInvalidParam:
      return "LIBUSB_ERROR_INVALID_PARAM";
    case kLibusbErrorAccess:
      return "LIBUSB_ERROR_ACCESS";
    case kLibusbErrorNoDevice:
      return "LIBUSB_ERROR_NO_DEVICE";
    case kLibusbErrorNotFound:
      return "LIBUSB_ERROR_NOT_FOUND";
    case kLibusbErrorBusy:
      return "LIBUSB_ERROR_BUSY";
    case kLibusbErrorTimeout:
      return "LIBUSB_ERROR_TIMEOUT";
    case kLibusbErrorOverflow:
      return "LIBUSB_ERROR_OVERFLOW";
    case kLibusbErrorPipe:
      return "LIBUSB_ERROR_PIPE";
    case kLibusbErrorInterrupted:
      return "LIBUSB_ERROR_INTERRUPTED";
    case kLibusbErrorNoMem:
      return "LIBUSB_ERROR_NO_MEM";
    case kLibusbErrorNotSupported:
      return "LIBUSB_ERROR_NOT_SUPPORTED";
    default:
      return "LIBUSB_ERROR_OTHER";
  }
}
