// SPDX-License-Identifier: MIT
#include "core/host_extension.h"

#include "core/host_state.h"
#include "platform/entry.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace tq {

namespace {

// Every call out takes a copy of the whole record first: the procedure and the context it runs with come
// from one record even when the host installs another from inside the call.
TQHostOps ops() { return hostExtensionState().ops; }

constexpr uint32_t kSizeFieldEnd = sizeof(TQHostOps::size);

// The size a host's record declares, read on its own: the record may be smaller than this library's.
uint32_t declaredSize(const TQHostOps *ops) {
    uint32_t size;
    std::memcpy(&size, ops, sizeof size);
    return size;
}

// Copies the fields that both sizes cover whole, field by field, so that a record of another version's
// size is neither overread nor overwritten.
void copyCovered(TQHostOps &to, const TQHostOps &from, uint32_t size) {
#define TQ_COPY_FIELD(field)                                                                                 \
    if (offsetof(TQHostOps, field) + sizeof(TQHostOps::field) <= size)                                       \
        std::memcpy(reinterpret_cast<char *>(&to) + offsetof(TQHostOps, field),                              \
                    reinterpret_cast<const char *>(&from) + offsetof(TQHostOps, field),                      \
                    sizeof(TQHostOps::field));
    TQ_COPY_FIELD(context)
    TQ_COPY_FIELD(control)
    TQ_COPY_FIELD(fileDialog)
    TQ_COPY_FIELD(messageBox)
    TQ_COPY_FIELD(debugOutput)
#undef TQ_COPY_FIELD
}

} // namespace

int32_t installHostOps(const TQHostOps *ops) {
    TQHostOps installed{};
    installed.size = sizeof(TQHostOps);
    if (ops) {
        uint32_t size = declaredSize(ops);
        if (size < kSizeFieldEnd) return kTQErrorNullPointer;
        // Built whole before it replaces the old one, in one assignment, with no call out in between.
        copyCovered(installed, *ops, size);
    }
    hostExtensionState().ops = installed;
    return kTQErrorSuccess;
}

int32_t setPageOptions(uint32_t options) {
    if (options & ~uint32_t(TQ_PAGE_INLINE_CLIPS)) return kTQErrorFailure;
    hostExtensionState().pageOptions = options;
    return kTQErrorSuccess;
}

uint32_t pageOptions() { return hostExtensionState().pageOptions; }

int32_t readHostOps(TQHostOps *ops) {
    if (!ops) return kTQErrorNullPointer;
    uint32_t size = declaredSize(ops);
    if (size < kSizeFieldEnd) return kTQErrorNullPointer;
    copyCovered(*ops, hostExtensionState().ops, size);
    return kTQErrorSuccess;
}

intptr_t sendControlMessage(TQWindow control, ControlMessage *message) {
    auto lParam = reinterpret_cast<intptr_t>(message);
    TQHostOps o = ops();
    if (o.control) return o.control(o.context, control, TQ_CONTROL_MESSAGE, 0, lParam);
    return platform().sendWindowMessage(control, TQ_CONTROL_MESSAGE, 0, lParam);
}

bool showFileDialog(FileDialogRequest &r) {
    TQHostOps o = ops();
    if (!o.fileDialog) return platform().fileDialog(&r) != 0;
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
    bool chosen = o.fileDialog(o.context, &d) != 0;
    // Whatever the host wrote, the buffer ends inside its size.
    if (r.file && r.fileSize) r.file[r.fileSize - 1] = 0;
    return chosen;
}

int showMessageBox(TQWindow owner, const char *text, const char *caption, uint32_t style) {
    TQHostOps o = ops();
    if (o.messageBox) return o.messageBox(o.context, owner, text, caption, style);
    return platform().messageBox(owner, text, caption, style);
}

void debugLine(const char *format, ...) {
    char line[kDebugLineSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) line[0] = 0;
    TQHostOps o = ops();
    if (o.debugOutput)
        o.debugOutput(o.context, line);
    else
        platform().debugOutput(line);
}

int loadText(char *out, int size, unsigned id) {
    return platform().loadString(moduleInstance(), id, out, size);
}

void filterBarsToTerminators(char *text) {
    if (!text) return;
    size_t len = std::strlen(text); // taken first: each bar becomes a terminator
    for (size_t i = 0; i < len; ++i)
        if (text[i] == '|') text[i] = 0;
}

} // namespace tq
