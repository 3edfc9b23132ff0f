/* SPDX-License-Identifier: MIT */
// Video controls, transfer contexts and a debug output made by the test: each records what the library
// does to it and answers as the test scripts it.
#pragma once

#include "support/host_ops.h"
#include "support/library.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tqtest {

// One control message as the control saw it during the call.
struct SeenMessage {
    uint32_t control;
    uint32_t message;
    uintptr_t wParam;
    std::string fileName;
    int32_t kind;
    int32_t complete;
    bool contextWasNull;   // the library always sends a null context
    bool pointerWordsZero; // on wide-pointer platforms the 32-bit words at 0 and 12 stay 0
};

// Records the control messages of the handles the test attached, as the host's one control procedure;
// a message to any other handle reaches nothing and answers 0.
struct ControlRecorder {
    static std::vector<SeenMessage> seen;
    // Scripts the answer (and may store a context in the message); 0 and no context when unset.
    static std::function<intptr_t(uint32_t control, ControlMessage *message)> answer;
    static std::set<uint32_t> attached; // not cleared by reset()
    // Records one message to an attached control.
    static intptr_t proc(uint32_t control, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The host's control procedure (the context is unused).
    static intptr_t TQ_CALL hostProc(void *context, uint32_t control, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);
    // Adds a handle and installs hostProc, keeping the other host operations.
    template <class Get, class Set> static int32_t attach(Get get, Set set, uint32_t control) {
        attached.insert(control);
        return editHostOps(get, set, [](TQHostOps &ops) { ops.control = &ControlRecorder::hostProc; });
    }
    static int32_t attach(Library &tq, uint32_t control) {
        return attach(tq.TQHostGetOps, tq.TQHostSetOps, control);
    }
    static void detach(uint32_t control) { attached.erase(control); }
    static void reset();
};

// A context whose callbacks record each call, with the counters as they stood at that moment.
struct ContextCall {
    std::string what; // "started", "progress", "finished"
    uint32_t userData;
    int32_t progressValue;
    int32_t byteCount;
    int32_t bytesReceived;
    int32_t done;
};

struct ContextRecorder {
    static std::vector<ContextCall> calls;
    // Runs inside a callback, after it was recorded (to call back into the library).
    static std::function<void(const ContextCall &)> during;
    static ControlTransferContext context; // userData 7 and all three callbacks after reset()
    static void reset();
};

// A video control as the platform makes one for the host. On Windows it is a real (message-only) window
// whose window procedure hands the control message to ControlRecorder::proc, so that the library's
// message travels as a window message. Where there is no window system it is a handle number of its
// own, attached to ControlRecorder through the host extension.
class TestControl {
  public:
    explicit TestControl(Library &tq);
    ~TestControl();
    TestControl(const TestControl &) = delete;
    TestControl &operator=(const TestControl &) = delete;
    TQWindow handle() const { return handle_; }

  private:
    Library &tq_;
    TQWindow handle_ = 0;
};

// An open or save dialog as the host was asked to show it; a null text reads "<null>".
struct AskedDialog {
    int32_t save;
    TQWindow owner;
    std::vector<std::string> filter; // the description and pattern texts, in order
    int32_t filterIndex;
    std::string file;
    uint32_t fileSize;
    std::string initialDir;
    std::string defaultExt;
    uint32_t flags;
    bool defaultExtNull;
    bool filterNull;
};

struct AskedBox {
    TQWindow owner;
    std::string text, caption;
    uint32_t style;
};

// The host's file dialog and message box, scripted: each records what it was asked and answers as the
// test says.
struct DialogRecorder {
    static std::vector<AskedDialog> dialogs;
    static std::vector<AskedBox> boxes;
    static std::string choose; // the path the user picks; empty: the dialog is cancelled
    static int32_t boxAnswer;  // TQ_IDOK after reset()
    static int32_t TQ_CALL dialog(void *context, TQFileDialog *d);
    static int32_t TQ_CALL box(void *context, TQWindow owner, const char *text, const char *caption,
                               uint32_t style);
    // The last dialog shown; an empty one when none was.
    static const AskedDialog &last();
    static void reset();
    // Installs both, keeping the other host operations.
    static void install(Library &tq) { setDialogProcs(tq, &DialogRecorder::dialog, &DialogRecorder::box); }
};

struct DebugRecorder {
    static std::vector<std::string> lines;
    static void TQ_CALL proc(void *context, const char *line);
    // Installs proc as the host's debug output, keeping the other host operations.
    static void install(Library &tq) {
        editHostOps(tq.TQHostGetOps, tq.TQHostSetOps,
                    [](TQHostOps &ops) { ops.debugOutput = &DebugRecorder::proc; });
    }
};

} // namespace tqtest
