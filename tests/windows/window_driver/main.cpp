// kavro-window-driver: one step of a test of kavro-upgrade.exe's windows
// per run, for a shell script to drive them as a user would. It finds the
// windows and controls by their layout names, waits for them (up to a
// generous bound), clicks, chooses menu items, answers the boxes and the
// Open dialog, reads what the windows show and takes their pictures.
//
//   kavro-window-driver COMMAND ARGUMENTS
//
// prints what it read on stdout, in UTF-8, one item a line, or "done" for a
// step that reads nothing (so that a script tells a step done from one that
// Wine ended first); exit status 0 when the step was done, 1 with the reason
// on stderr when not, 2 for a usage error.
#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dialogs.h"
#include "driven_windows.h"
#include "hover_hint.h"
#include "png_file.h"
#include "screenshot.h"
#include "platform/win32_file.h"
#include "win32/control_ids.h"

namespace {

bool said_anything = false;

void Say(const std::string& line) {
  said_anything = true;
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

LRESULT Ask(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG, 60000, &result)) {
    throw DriverFailure{"the window did not answer"};
  }
  return static_cast<LRESULT>(result);
}

// Left, top, width and height: a window's on the screen, a control's in
// its window's client area.
std::string Placement(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) {
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  }
  return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
         std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top);
}

void WriteFileReplacing(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  // A name of this run's own: another run may write the same picture.
  const std::wstring part = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".part";
  {
    std::ofstream out(part.c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      throw DriverFailure{"the picture could not be written"};
    }
  }
  if (!MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw DriverFailure{"the picture could not be put in its place"};
  }
}

// Posts a press and a release of the left button at the control's centre,
// for the controls that take the mouse rather than BM_CLICK.
void PostMouseClick(HWND control) {
  RECT client;
  GetClientRect(control, &client);
  const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, centre);
  PostMessageW(control, WM_LBUTTONUP, 0, centre);
}

// Types the keys to the main window, as a user at the keyboard: each of
// "alt" (pressed and released alone, which opens the menu bar), "alt+X",
// "right", "enter", "escape", in turn.
void TypeToMainWindow(const std::string& keys) {
  const HWND main = MainWindow();
  SetForegroundWindow(main);
  if (!WaitUntil([&] { return GetForegroundWindow() == main; })) {
    throw DriverFailure{"the main window did not come to the front"};
  }
  std::vector<INPUT> inputs;
  const auto key = [&](WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  std::size_t start = 0;
  while (start <= keys.size()) {
    const std::size_t end = std::min(keys.find(',', start), keys.size());
    const std::string name = keys.substr(start, end - start);
    start = end + 1;
    static const std::pair<const char*, WORD> kKeys[] = {
        {"alt", VK_MENU}, {"right", VK_RIGHT}, {"enter", VK_RETURN}, {"escape", VK_ESCAPE}};
    const auto named = std::find_if(std::begin(kKeys), std::end(kKeys),
                                    [&](const auto& k) { return name == k.first; });
    if (named != std::end(kKeys)) {
      key(named->second, false);
      key(named->second, true);
    } else if (name.size() == 5 && name.starts_with("alt+") && std::isalpha(static_cast<unsigned char>(name[4]))) {
      const WORD letter = static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[4])));
      key(VK_MENU, false);
      key(letter, false);
      key(letter, true);
      key(VK_MENU, true);
    } else {
      throw DriverFailure{"no key is named " + name};
    }
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// A box's caption, its text, and its buttons with the default one.
void SayBox(const ShownMessageBox& box) {
  Say(Utf8Text(box.caption));
  Say(Utf8Text(box.text));
  std::wstring buttons;
  for (const std::wstring& button : box.buttons) {
    buttons += (buttons.empty() ? L"" : L" ") + button;
  }
  Say(Utf8Text(buttons) + ", default " + Utf8Text(box.default_button));
}

struct Command {
  const char* name;
  const char* arguments;
  std::size_t count;
  void (*run)(const std::vector<std::string>& a);
};

const Command kCommands[] = {
    {"wait-shown", "WINDOW", 1,
     [](const auto& a) {
       const HWND window = FindNamed(a[0]);
       if (!WaitUntil([&] { return IsWindowVisible(window) != 0; })) {
         throw DriverFailure{a[0] + " was not shown"};
       }
     }},
    {"wait-hidden", "WINDOW", 1,
     [](const auto& a) {
       const HWND window = FindNamed(a[0]);
       if (!WaitUntil([&] { return !IsWindowVisible(window); })) {
         throw DriverFailure{a[0] + " was not hidden"};
       }
     }},
    {"shown", "WINDOW[.CONTROL]", 1,
     [](const auto& a) { Say(IsWindowVisible(FindNamed(a[0])) ? "shown" : "hidden"); }},
    {"placement", "WINDOW[.CONTROL]", 1, [](const auto& a) { Say(Placement(FindNamed(a[0]))); }},
    {"client-size", "WINDOW", 1,
     [](const auto& a) {
       RECT rect;
       GetClientRect(FindNamed(a[0]), &rect);
       Say(std::to_string(rect.right) + " " + std::to_string(rect.bottom));
     }},
    {"client-origin", "WINDOW", 1,
     [](const auto& a) {
       POINT origin{0, 0};
       ClientToScreen(FindNamed(a[0]), &origin);
       Say(std::to_string(origin.x) + " " + std::to_string(origin.y));
     }},
    {"text", "WINDOW[.CONTROL]", 1, [](const auto& a) { Say(Utf8Text(WindowText(FindNamed(a[0])))); }},
    {"click", "WINDOW.CONTROL", 1, [](const auto& a) { PostMessageW(FindNamed(a[0]), BM_CLICK, 0, 0); }},
    {"mouse-click", "WINDOW.CONTROL", 1, [](const auto& a) { PostMouseClick(FindNamed(a[0])); }},
    {"menu", "ITEM", 1,
     [](const auto& a) {
       PostMessageW(MainWindow(), WM_COMMAND, MAKEWPARAM(MenuItemId(a[0]), 0), 0);
     }},
    {"keys", "KEY[,KEY...]", 1, [](const auto& a) { TypeToMainWindow(a[0]); }},
    // As Windows ends the session under the program: logging off.
    {"end-session", "", 0,
     [](const auto&) { PostMessageW(MainWindow(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF); }},
    {"close-box", "WINDOW", 1,
     [](const auto& a) { PostMessageW(FindNamed(a[0]), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"move", "WINDOW LEFT TOP", 3,
     [](const auto& a) {
       SetWindowPos(FindNamed(a[0]), nullptr, std::stoi(a[1]), std::stoi(a[2]), 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
    {"resize", "WINDOW WIDTH HEIGHT", 3,
     [](const auto& a) {
       SetWindowPos(FindNamed(a[0]), nullptr, 0, 0, std::stoi(a[1]), std::stoi(a[2]),
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
    {"front", "", 0,
     [](const auto&) {
       const HWND front = GetForegroundWindow();
       for (const char* name : {"glavna", "Form1", "shemav"}) {
         if (front && front == FindNamed(name)) {
           Say(name);
           return;
         }
       }
       Say("another window");
     }},
    {"hold-desktop", "", 0,
     [](const auto&) {
       // Wine closes a desktop a moment after its last program ends, and a
       // program that starts just then finds none: a hidden window keeps
       // it until standard input ends.
       CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
       Say("holding");
       std::fflush(stdout);
       while (std::getchar() != EOF) {
       }
     }},
    {"focus", "", 0,
     [](const auto&) {
       // The keyboard focus of the windows' thread, whichever is active.
       GUITHREADINFO info{};
       info.cbSize = sizeof(info);
       if (!GetGUIThreadInfo(GetWindowThreadProcessId(MainWindow(), nullptr), &info) || !info.hwndFocus) {
         Say("none");
         return;
       }
       const std::string name = NameOf(info.hwndFocus);
       Say(name.empty() ? "another window" : name);
     }},
    {"gauge", "WINDOW.CONTROL", 1,
     [](const auto& a) {
       const HWND gauge = FindNamed(a[0]);
       const LRESULT position = Ask(gauge, PBM_GETPOS);
       Say(std::to_string(position) + " of " + std::to_string(Ask(gauge, PBM_GETRANGE, FALSE)));
     }},
    {"lamp", "WINDOW.CONTROL", 1,
     [](const auto& a) {
       const LRESULT state = Ask(FindNamed(a[0]), KAVRO_WM_GETLAMP);
       Say(state == 0 ? "idle" : state == 1 ? "busy" : "unknown " + std::to_string(state));
     }},
    {"wait-lamp", "WINDOW.CONTROL idle|busy", 2,
     [](const auto& a) {
       const HWND lamp = FindNamed(a[0]);
       const LRESULT wanted = a[1] == "busy" ? 1 : 0;
       if (!WaitUntil([&] { return Ask(lamp, KAVRO_WM_GETLAMP) == wanted; })) {
         throw DriverFailure{a[0] + " did not turn " + a[1]};
       }
     }},
    {"box", "", 0, [](const auto&) { SayBox(WaitForMessageBox()); }},
    // A box of no window's: the program's before or after its windows.
    {"lone-box", "", 0, [](const auto&) { SayBox(WaitForMessageBox(nullptr)); }},
    {"answer-lone", "BUTTON", 1, [](const auto& a) { PressMessageBoxButton(WideText(a[0]), nullptr); }},
    {"box-shown", "", 0, [](const auto&) { Say(MessageBoxShown() ? "a box" : "no box"); }},
    {"answer", "BUTTON", 1, [](const auto& a) { PressMessageBoxButton(WideText(a[0])); }},
    {"open", "PATH", 1,
     [](const auto& a) {
       const std::wstring path = WideText(a[0]);
       AnswerOpenDialog(&path);
     }},
    {"open-file-type", "", 0, [](const auto&) { Say(Utf8Text(OpenDialogFileType())); }},
    {"cancel-open", "", 0, [](const auto&) { AnswerOpenDialog(nullptr); }},
    {"hint", "WINDOW.CONTROL", 1, [](const auto& a) { Say(Utf8Text(HintShownOver(FindNamed(a[0])))); }},
    {"screenshot", "WINDOW|box FILE.png", 2,
     [](const auto& a) {
       const HWND window = a[0] == "box" ? WaitForMessageBox().window : FindNamed(a[0]);
       // The window alone, without a tip that the mouse left over it.
       MoveMouseAway();
       WriteFileReplacing(WideText(a[1]), PngBytes(ScreenshotOf(window)));
     }},
};

int Usage() {
  std::fputs("Usage: kavro-window-driver COMMAND ARGUMENTS, one of:\n", stderr);
  for (const Command& command : kCommands) {
    std::fprintf(stderr, "  %s %s\n", command.name, command.arguments);
  }
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // LF alone, as the shell reads it.
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) {
    return Usage();
  }
  const std::string name = Utf8Text(argv[1]);
  std::vector<std::string> arguments;
  for (int i = 2; i < argc; ++i) {
    arguments.push_back(Utf8Text(argv[i]));
  }
  for (const Command& command : kCommands) {
    if (name != command.name) {
      continue;
    }
    if (arguments.size() != command.count) {
      return Usage();
    }
    try {
      command.run(arguments);
      if (!said_anything) {
        Say("done");
      }
    } catch (const DriverFailure& failure) {
      std::fprintf(stderr, "kavro-window-driver %s: %s\n", name.c_str(), failure.what.c_str());
      return 1;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "kavro-window-driver %s: %s\n", name.c_str(), error.what());
      return 2;
    }
    std::fflush(stdout);
    return 0;
  }
  return Usage();
}
