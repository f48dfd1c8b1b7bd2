// The Win32 window's message loop on a message-only window, which needs no
// display: a request to end it waits for the handler that made it, however
// deeply that handler processed pending messages, and an exception of
// another kind than the system's own is carried past the system's frames.
// And what the error box says of the system's exceptions.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "device/exception.h"
#include "win32/message_pump.h"
#include "win32/win32_message_boxes.h"

namespace {

// Messages that the window turns into steps of a handler.
constexpr UINT kRequestQuitThenProcess = WM_APP + 1;
constexpr UINT kNested = WM_APP + 2;
constexpr UINT kAfter = WM_APP + 3;
constexpr UINT kQuitMessageThenProcess = WM_APP + 4;
constexpr UINT kThrowOther = WM_APP + 5;

std::vector<std::string> steps;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kRequestQuitThenProcess:
      steps.push_back("handler starts");
      RequestQuit();
      PostMessageW(window, kNested, 0, 0);
      ProcessPendingMessages();
      // Left in the queue once the loop has ended.
      PostMessageW(window, kAfter, 0, 0);
      steps.push_back("handler ends");
      return 0;
    case kQuitMessageThenProcess:
      steps.push_back("handler starts");
      PostQuitMessage(0);
      PostMessageW(window, kNested, 0, 0);
      ProcessPendingMessages();
      // Left in the queue once the loop has ended.
      PostMessageW(window, kAfter, 0, 0);
      steps.push_back("handler ends");
      return 0;
    case kNested:
      steps.push_back("nested message");
      return 0;
    case kAfter:
      // A loop that went on past the handler is ended here, not left waiting.
      steps.push_back("message after the handler");
      PostQuitMessage(0);
      return 0;
    case kThrowOther:
      RunEventHandler([] { throw std::runtime_error("not the system's"); });
      steps.push_back("handler returned");
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

class MessageLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    steps.clear();
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &Procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"KavroMessageLoopTest";
    RegisterClassW(&window_class);
    window_ = CreateWindowExW(0, L"KavroMessageLoopTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr) << GetLastError();
  }

  void TearDown() override {
    DestroyWindow(window_);
    MSG left;
    while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  HWND window_ = nullptr;
};

TEST_F(MessageLoopTest, EndsOnceTheHandlerThatAskedHasReturned) {
  for (const UINT ask : {kRequestQuitThenProcess, kQuitMessageThenProcess}) {
    SCOPED_TRACE(ask == kRequestQuitThenProcess ? "the model's request" : "WM_QUIT");
    steps.clear();
    PostMessageW(window_, ask, 0, 0);
    RunMessagesUntilQuit();
    EXPECT_EQ(steps, (std::vector<std::string>{"handler starts", "nested message", "handler ends"}));
    MSG left;
    while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

TEST_F(MessageLoopTest, CarriesAnotherExceptionPastTheSystemsFramesToTheLoop) {
  PostMessageW(window_, kThrowOther, 0, 0);
  EXPECT_THROW(RunMessagesUntilQuit(), std::runtime_error);
  EXPECT_EQ(steps, (std::vector<std::string>{"handler returned"}));
}

TEST(ExceptionBoxTextTest, SaysTheLineOfTheFileExceptForAConversionError) {
  Exception plain("The file holds no record");
  EXPECT_EQ(ExceptionBoxText(plain), "The file holds no record.");
  Exception on_a_line("A record is too short");
  on_a_line.SetLine(12);
  EXPECT_EQ(ExceptionBoxText(on_a_line), "Line 12: A record is too short.");
  EConvertError conversion("'0xZZ' is not a valid integer value");
  conversion.SetLine(3);
  EXPECT_EQ(ExceptionBoxText(conversion), "'0xZZ' is not a valid integer value.");
}

}  // namespace
