#pragma once

#include <windows.h>

// Registers a window class whose windows hand their messages to an object
// of type T, passed as the creation parameter of CreateWindowExW:
// T::HandleMessage(window, message, wparam, lparam). Messages before
// WM_NCCREATE, and those after WM_NCDESTROY, go to DefWindowProcW.
template <typename T>
class WindowClass {
 public:
  static void Register(HINSTANCE instance, const wchar_t* name, HBRUSH background, HICON icon = nullptr) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = &Procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = background;
    window_class.hIcon = icon;
    window_class.lpszClassName = name;
    RegisterClassExW(&window_class);
  }

  // A child window of the class, numbered `id`, handing its messages to
  // `object`, which it deletes itself (T's WM_NCDESTROY) once it exists;
  // nothing, with `object` deleted, when it cannot be made.
  static HWND CreateChild(T* object, const wchar_t* name, DWORD style, HWND parent, int id, HINSTANCE instance) {
    HWND window = CreateWindowExW(0, name, L"", WS_CHILD | style, 0, 0, 0, 0, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, object);
    if (window == nullptr) {
      delete object;
    }
    return window;
  }

  static T* Of(HWND window) { return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    T* object = Of(window);
    if (object == nullptr) {
      return DefWindowProcW(window, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return object->HandleMessage(window, message, wparam, lparam);
  }
};
