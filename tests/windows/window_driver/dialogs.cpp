/*
 * Finds the modal dialogs of the driven program among the system's top-level windows, reads their
 * controls and answers them. Each operation searches afresh and keeps no handle for the next: it
 * polls until a fitting dialog is there, acts on it, and after a click polls again until it is
 * gone, so that the next call cannot meet the old dialog. A wait that runs out becomes a
 * DriverFailure.
 */
#include "dialogs.h"

#include <functional>

#include "driven_windows.h"

namespace {

// The message box's text control, the Open dialog's file name box (the
// combo box of the Explorer-style dialog, the edit box of the older one)
// and its list of file types, by the identities the system's dialogs give
// them.
constexpr int kMessageTextId = 0xFFFF;
constexpr int kFileNameComboId = 0x47C;
constexpr int kFileNameEditId = 0x480;
constexpr int kFileTypeComboId = 0x470;

// Gives the first visible dialog with exactly this owner that `fits` accepts, or null. A null
// owner matches dialogs that have none.
HWND FindOwnedDialog(HWND owner, const std::function<bool(HWND)>& fits) {
  struct Search {
    HWND owner;
    const std::function<bool(HWND)>* fits;
    HWND found;
  } search{owner, &fits, nullptr};
  // The callback must convert to a plain function pointer and so can capture nothing; its state
  // travels through the LPARAM. Returning FALSE ends the search at the first match.
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(context);
        if (WindowClass(window) == L"#32770" && GetWindow(window, GW_OWNER) == s.owner &&
            IsWindowVisible(window) && (*s.fits)(window)) {
          s.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool IsMessageBox(HWND dialog) { return GetDlgItem(dialog, kMessageTextId) != nullptr; }

// Null when the dialog has neither box, which is how WaitForOpenDialog tells the Open dialog from
// a message box.
HWND FileNameBox(HWND dialog) {
  if (HWND combo = GetDlgItem(dialog, kFileNameComboId)) {
    return combo;
  }
  return GetDlgItem(dialog, kFileNameEditId);
}

// Turns "&Yes" into "Yes", so callers name a button as it reads on screen.
std::wstring WithoutAccessKey(std::wstring text) {
  std::erase(text, L'&');
  return text;
}

void WaitUntilGone(HWND window, const char* what) {
  if (!WaitUntil([&] { return !IsWindow(window); })) {
    throw DriverFailure{std::string(what) + " stayed open"};
  }
}

void PostClick(HWND dialog, int id, const char* what) {
  HWND button = GetDlgItem(dialog, id);
  if (!button) {
    throw DriverFailure{std::string("the dialog has no ") + what + " button"};
  }
  // Posted, not sent: the click may open another box, and a sent message
  // would wait for that box to close.
  PostMessageW(button, BM_CLICK, 0, 0);
}

}  // namespace

ShownMessageBox WaitForMessageBox(HWND owner) {
  HWND dialog = nullptr;
  // The assignment inside the condition keeps the handle that the last poll found.
  if (!WaitUntil([&] { return (dialog = FindOwnedDialog(owner, IsMessageBox)) != nullptr; })) {
    throw DriverFailure{owner != nullptr ? "no message box of the main window appeared"
                                         : "no message box of the program's own appeared"};
  }
  ShownMessageBox box{dialog, WindowText(dialog), WindowText(GetDlgItem(dialog, kMessageTextId)), {}, {}};
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (WindowClass(child) != L"Button" || !IsWindowVisible(child)) {
      continue;
    }
    box.buttons.push_back(WithoutAccessKey(WindowText(child)));
    // The low four bits of a button's style hold its type; the bits above are separate flags and
    // would spoil the comparison.
    if ((GetWindowLongW(child, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON) {
      box.default_button = box.buttons.back();
    }
  }
  return box;
}

// Does not wait for a box, but MainWindow() does wait for the main window and throws if it never
// appears.
bool MessageBoxShown() { return FindOwnedDialog(MainWindow(), IsMessageBox) != nullptr; }

void PressMessageBoxButton(const std::wstring& button, HWND owner) {
  const ShownMessageBox box = WaitForMessageBox(owner);
  for (HWND child = GetWindow(box.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (WindowClass(child) == L"Button" && WithoutAccessKey(WindowText(child)) == button) {
      PostMessageW(child, BM_CLICK, 0, 0);
      WaitUntilGone(box.window, "the message box");
      return;
    }
  }
  throw DriverFailure{"the message box has no such button"};
}

namespace {

HWND WaitForOpenDialog() {
  const HWND main = MainWindow();
  HWND dialog = nullptr;
  if (!WaitUntil([&] {
        return (dialog = FindOwnedDialog(main, [](HWND d) { return FileNameBox(d) != nullptr; })) !=
               nullptr;
      })) {
    throw DriverFailure{"no Open dialog of the main window appeared"};
  }
  return dialog;
}

}  // namespace

std::wstring OpenDialogFileType() {
  const HWND types = GetDlgItem(WaitForOpenDialog(), kFileTypeComboId);
  if (!types) {
    throw DriverFailure{"the Open dialog has no file types"};
  }
  return WindowText(types);
}

void AnswerOpenDialog(const std::wstring* path) {
  const HWND dialog = WaitForOpenDialog();
  if (path) {
    DWORD_PTR result = 0;
    // Sent, not posted, so that the name is in the box before the click on Open is queued, and so
    // that Windows carries the string into the other process.
    SendMessageTimeoutW(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path->c_str()),
                        SMTO_ABORTIFHUNG, 60000, &result);
    PostClick(dialog, IDOK, "Open");
  } else {
    PostClick(dialog, IDCANCEL, "Cancel");
  }
  WaitUntilGone(dialog, "the Open dialog");
}
