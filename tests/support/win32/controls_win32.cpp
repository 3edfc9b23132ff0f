// SPDX-License-Identifier: MIT
// A control is a real window: message-only, so it needs no display, with a window procedure that hands
// the control message to the recorder.
#include "support/controls.h"

#include <windows.h>

namespace tqtest {

namespace {

LRESULT CALLBACK controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TQ_CONTROL_MESSAGE)
        return ControlRecorder::proc(uint32_t(reinterpret_cast<uintptr_t>(window)), message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

const char *controlClass() {
    static const char *name = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = controlProc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "TQTestVideoControl";
        return RegisterClassA(&c) ? c.lpszClassName : nullptr;
    }();
    return name;
}

} // namespace

TestControl::TestControl(Library &tq) : tq_(tq) {
    const char *cls = controlClass();
    if (!cls) return;
    HWND window =
        CreateWindowExA(0, cls, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
    handle_ = uint32_t(reinterpret_cast<uintptr_t>(window));
    // Should the test install a control procedure as well, the window's messages reach the recorder there.
    ControlRecorder::attached.insert(handle_);
}

TestControl::~TestControl() {
    ControlRecorder::detach(handle_);
    if (handle_) DestroyWindow(reinterpret_cast<HWND>(uintptr_t(handle_)));
}

} // namespace tqtest
