#include "core/host_extension.h"

#include "core/module_state.h"

#include <cstring>

namespace tq {

namespace {

HostExtensionState &host() { return state().host; }

HostExtensionState::Control *findControl(uint32_t handle) {
    for (auto &c : host().controls)
        if (c.handle == handle && c.proc) return &c;
    return nullptr;
}

} // namespace

intptr_t sendControlMessage(TQWindow control, ControlMessage *message) {
    auto lParam = reinterpret_cast<intptr_t>(message);
    if (auto *c = findControl(control)) return c->proc(control, TQ_CONTROL_MESSAGE, 0, lParam);
    return platform().sendWindowMessage(control, TQ_CONTROL_MESSAGE, 0, lParam);
}

int showFileDialog(FileDialogRequest &r) {
    if (!host().fileDialog) return platform().fileDialog(&r);
    TQFileDialog d{};
    d.save = r.save ? 1 : 0;
    d.owner = r.owner;
    d.filter = r.filter;
    d.filterIndex = r.filterIndex;
    d.file = r.file;
    d.fileSize = r.fileSize;
    d.initialDir = r.initialDir;
    d.defaultExt = r.defaultExt;
    d.flags = r.flags;
    int chosen = host().fileDialog(&d);
    // Whatever the host wrote, the buffer ends inside its size.
    if (r.file && r.fileSize) r.file[r.fileSize - 1] = 0;
    return chosen;
}

int showMessageBox(TQWindow owner, const char *text, const char *caption, uint32_t style) {
    if (host().messageBox) return host().messageBox(owner, text, caption, style);
    return platform().messageBox(owner, text, caption, style);
}

void debugLine(const char *format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) line[0] = 0;
    if (host().debugOutput)
        host().debugOutput(line);
    else
        platform().debugOutput(line);
}

int loadText(unsigned id, char *out, int size) {
    return platform().loadString(state().instance, id, out, size);
}

void filterBarsToTerminators(char *text) {
    if (!text) return;
    size_t len = std::strlen(text); // taken first: each bar becomes a terminator
    for (size_t i = 0; i < len; ++i)
        if (text[i] == '|') text[i] = 0;
}

} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQHostAttachControl(uint32_t control, TQControlProc proc) {
    if (control == 0) return kTQErrorNullPointer;
    for (auto &c : host().controls) {
        if (c.handle == control) {
            c.proc = proc;
            if (!proc) c.handle = 0;
            return kTQErrorSuccess;
        }
    }
    if (!proc) return kTQErrorSuccess;
    for (auto &c : host().controls) {
        if (c.handle == 0) {
            c = {control, proc};
            return kTQErrorSuccess;
        }
    }
    return kTQErrorResourceUnavailable;
}

TQ_API void TQHostDetachControl(uint32_t control) {
    if (control != 0) TQHostAttachControl(control, nullptr);
}

TQ_API void TQHostSetDialogProcs(TQFileDialogProc fileDialog, TQMessageBoxProc messageBox) {
    host().fileDialog = fileDialog;
    host().messageBox = messageBox;
}

TQ_API void TQHostSetDebugOutputProc(TQDebugOutputProc proc) { host().debugOutput = proc; }

} // extern "C"
