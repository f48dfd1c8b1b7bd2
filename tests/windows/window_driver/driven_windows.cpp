/*
 * Translates names such as "glavna.BitBtn1" into window handles of the running program and back,
 * and reads class names and texts across the process boundary. The tables tie each name to a
 * window class or control identity; FindNamed takes the part before the dot to a top-level window
 * and the whole name to a child of it, and NameOf goes the other way. Windows and controls are
 * waited for through WaitUntil, and the lookups turn its false into a DriverFailure. No handle is
 * cached, so each call looks again.
 */
#include "driven_windows.h"

#include <array>
#include <chrono>
#include <thread>

#include "win32/control_ids.h"

namespace {

// The limit of a single wait. FindNamed can wait twice for a control, first for its window and
// then for the control, so it may take two minutes to fail.
constexpr auto kBound = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(20);

struct NamedWindow {
  const char* name;
  const wchar_t* window_class;
};

constexpr std::array kWindows{
    NamedWindow{"glavna", KAVRO_CLASS_MAIN_WINDOW},
    NamedWindow{"Form1", KAVRO_CLASS_ABOUT_WINDOW},
    NamedWindow{"shemav", KAVRO_CLASS_SCHEME_WINDOW},
};

struct NamedId {
  const char* name;
  int id;
};

// The part before the dot must be a name in kWindows, or neither FindNamed nor NameOf reaches the
// entry.
constexpr std::array kControls{
    NamedId{"glavna.SpeedButton1", KAVRO_ID_SPEEDBUTTON1},
    NamedId{"glavna.Image4", KAVRO_ID_IMAGE4},
    NamedId{"glavna.SpeedButton3", KAVRO_ID_SPEEDBUTTON3},
    NamedId{"glavna.SpeedButton6", KAVRO_ID_SPEEDBUTTON6},
    NamedId{"glavna.SpeedButton7", KAVRO_ID_SPEEDBUTTON7},
    NamedId{"glavna.SpeedButton8", KAVRO_ID_SPEEDBUTTON8},
    NamedId{"glavna.SpeedButton9", KAVRO_ID_SPEEDBUTTON9},
    NamedId{"glavna.SpeedButton10", KAVRO_ID_SPEEDBUTTON10},
    NamedId{"glavna.SpeedButton11", KAVRO_ID_SPEEDBUTTON11},
    NamedId{"glavna.CGauge1", KAVRO_ID_CGAUGE1},
    NamedId{"glavna.Label1", KAVRO_ID_LABEL1},
    NamedId{"glavna.BitBtn1", KAVRO_ID_BITBTN1},
    NamedId{"Form1.Label1", KAVRO_ID_ABOUT_LABEL1},
    NamedId{"Form1.Label2", KAVRO_ID_ABOUT_LABEL2},
    NamedId{"Form1.Label3", KAVRO_ID_ABOUT_LABEL3},
    NamedId{"Form1.Label4", KAVRO_ID_ABOUT_LABEL4},
    NamedId{"Form1.Label5", KAVRO_ID_ABOUT_LABEL5},
    NamedId{"Form1.Button1", KAVRO_ID_ABOUT_BUTTON1},
    NamedId{"shemav.Image1", KAVRO_ID_SCHEME_IMAGE1},
};

constexpr std::array kMenuItems{
    NamedId{"CheckDevice1", KAVRO_ID_MENU_CHECKDEVICE1},
    NamedId{"Program2", KAVRO_ID_MENU_PROGRAM2},
    NamedId{"Verify1", KAVRO_ID_MENU_VERIFY1},
    NamedId{"Sch1", KAVRO_ID_MENU_SCH1},
    NamedId{"Help1", KAVRO_ID_MENU_HELP1},
};

HWND WaitForWindowOfClass(const std::string& name, const wchar_t* window_class) {
  HWND found = nullptr;
  // With a null title the class alone decides, so the window's caption plays no part.
  if (!WaitUntil([&] { return (found = FindWindowW(window_class, nullptr)) != nullptr; })) {
    throw DriverFailure{"no window " + name + " appeared"};
  }
  return found;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  // The condition is tried before the clock is read, so it runs at least once, and one that
  // already holds returns without sleeping.
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

HWND FindNamed(const std::string& name) {
  // Without a dot, find gives npos and substr returns the whole name; the later `window == name`
  // then recognises a top-level window.
  const std::string window = name.substr(0, name.find('.'));
  for (const NamedWindow& named : kWindows) {
    if (window != named.name) {
      continue;
    }
    // Waits before the control's name is looked up, so even a misspelt control name fails only
    // once its window has appeared.
    const HWND top = WaitForWindowOfClass(window, named.window_class);
    if (window == name) {
      return top;
    }
    for (const NamedId& control : kControls) {
      if (name == control.name) {
        HWND child = nullptr;
        if (!WaitUntil([&] { return (child = GetDlgItem(top, control.id)) != nullptr; })) {
          throw DriverFailure{name + " is not a control of " + window};
        }
        return child;
      }
    }
  }
  throw DriverFailure{"no window or control is named " + name};
}

std::string NameOf(HWND control) {
  const std::wstring window_class = WindowClass(GetAncestor(control, GA_ROOT));
  for (const NamedWindow& window : kWindows) {
    if (window_class != window.window_class) {
      continue;
    }
    // The prefix confines the search to this window's own entries, so an identity is not matched
    // against another window's controls.
    const std::string prefix = std::string(window.name) + ".";
    for (const NamedId& named : kControls) {
      if (std::string(named.name).starts_with(prefix) && GetDlgCtrlID(control) == named.id) {
        return named.name;
      }
    }
  }
  // An unknown window or control yields an empty name, where FindNamed would throw.
  return {};
}

int MenuItemId(const std::string& name) {
  for (const NamedId& item : kMenuItems) {
    if (name == item.name) {
      return item.id;
    }
  }
  throw DriverFailure{"no menu item is named " + name};
}

HWND MainWindow() { return FindNamed("glavna"); }

std::wstring WindowClass(HWND window) {
  // Zeroed, so that a failed call yields an empty string.
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring WindowText(HWND window) {
  // WM_GETTEXT, which Windows carries across processes, rather than
  // GetWindowTextW, which does not ask a control of another process.
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 60000, &length)) {
    throw DriverFailure{"the window did not answer WM_GETTEXTLENGTH"};
  }
  // WM_GETTEXTLENGTH leaves out the terminating null, but the size given to WM_GETTEXT includes
  // it: "Yes" reports 3, needs a buffer of 4 and copies 3.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 60000, &copied);
  // Drops the terminator, and whatever else was not filled, since the reported length may exceed
  // the text's real one.
  text.resize(copied);
  return text;
}
