// SPDX-License-Identifier: MIT
#include "support/controls.h"

#include <cstring>

namespace tqtest {

// Takes the messages, transfer callbacks, dialogs, message boxes and debug lines sent to it and
// keeps what they carried in static lists for tests to read. Where a hook or a preset reply
// exists, the call is stored first, so its entry is already there when the hook runs. The state is
// shared by the whole process and outlives a single test unless it is cleared.
std::vector<SeenMessage> ControlRecorder::seen;
std::function<intptr_t(uint32_t, ControlMessage *)> ControlRecorder::answer;
std::set<uint32_t> ControlRecorder::attached;

intptr_t ControlRecorder::hostProc(void *, uint32_t control, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam) {
    // A control not in `attached` gets 0 and leaves no entry in `seen`; `proc` called directly
    // makes no such check.
    return attached.count(control) ? proc(control, message, wParam, lParam) : 0;
}

intptr_t ControlRecorder::proc(uint32_t control, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto *m = reinterpret_cast<ControlMessage *>(lParam);
    SeenMessage s{control, message, wParam, {}, 0, 0, false, true};
    if (m) {
        const char *name = TQ_MESSAGE_FILE_NAME(m);
        s.fileName = name ? name : "(null)";
        s.kind = m->kind;
        s.complete = m->complete;
        s.contextWasNull = TQ_MESSAGE_CONTEXT(m) == nullptr;
#if TQ_WIDE_POINTERS
        s.pointerWordsZero = m->fileNameWord == 0 && m->contextWord == 0;
#endif
    }
    seen.push_back(s);
    // A message with a null lParam is still recorded, but `answer` is not asked and the result is
    // 0.
    return answer && m ? answer(control, m) : 0;
}

void ControlRecorder::reset() {
    seen.clear();
    answer = nullptr;
}

std::vector<ContextCall> ContextRecorder::calls;
std::function<void(const ContextCall &)> ContextRecorder::during;
ControlTransferContext ContextRecorder::context;

namespace {
void record(const char *what, uint32_t userData, int32_t progressValue, int32_t byteCount) {
    // The context's bytesReceived and done are copied here, so an entry keeps their values at the
    // moment of the callback.
    ContextCall call{what,
                     userData,
                     progressValue,
                     byteCount,
                     ContextRecorder::context.bytesReceived,
                     ContextRecorder::context.done};
    ContextRecorder::calls.push_back(call);
    if (ContextRecorder::during) ContextRecorder::during(call);
}
int32_t onStarted(uint32_t userData) {
    record("started", userData, 0, 0);
    return 0;
}
int32_t onProgress(uint32_t userData, int32_t progressValue, int32_t byteCount) {
    record("progress", userData, progressValue, byteCount);
    return 0;
}
int32_t onFinished(uint32_t userData) {
    record("finished", userData, 0, 0);
    return 0;
}
} // namespace

void ContextRecorder::reset() {
    calls.clear();
    during = nullptr;
    // Zeroing must come before the assignments below, which it would wipe out.
    std::memset(&context, 0, sizeof context);
    context.userData = 7;
    context.onStarted = onStarted;
    context.onProgress = onProgress;
    context.onFinished = onFinished;
}

std::vector<AskedDialog> DialogRecorder::dialogs;
std::vector<AskedBox> DialogRecorder::boxes;
std::string DialogRecorder::choose;
int32_t DialogRecorder::boxAnswer = TQ_IDOK;

int32_t DialogRecorder::dialog(void *, TQFileDialog *d) {
    AskedDialog a{d->save,
                  d->owner,
                  {},
                  d->filterIndex,
                  d->file ? d->file : "<null>",
                  d->fileSize,
                  d->initialDir ? d->initialDir : "<null>",
                  d->defaultExt ? d->defaultExt : "<null>",
                  d->flags,
                  d->defaultExt == nullptr,
                  d->filter == nullptr};
    // The filter is a run of terminated strings closed by an empty one: "A\0*.a\0\0" gives the two
    // entries "A" and "*.a".
    for (const char *p = d->filter; p && *p; p += std::strlen(p) + 1)
        a.filter.push_back(p);
    dialogs.push_back(a);
    // The terminator needs room too: with a fileSize of 8, seven characters fit and eight return
    // 0. An empty `choose` also returns 0, and `file` stays untouched in both cases.
    if (choose.empty() || choose.size() >= d->fileSize) return 0;
    std::memcpy(d->file, choose.c_str(), choose.size() + 1);
    return 1;
}

int32_t DialogRecorder::box(void *, TQWindow owner, const char *text, const char *caption, uint32_t style) {
    boxes.push_back({owner, text ? text : "<null>", caption ? caption : "<null>", style});
    return boxAnswer;
}

// The reference points into `dialogs`, so it holds only until the next dialog or reset.
const AskedDialog &DialogRecorder::last() {
    static const AskedDialog none{};
    return dialogs.empty() ? none : dialogs.back();
}

void DialogRecorder::reset() {
    dialogs.clear();
    boxes.clear();
    choose.clear();
    boxAnswer = TQ_IDOK;
}

std::vector<std::string> DebugRecorder::lines;
void DebugRecorder::proc(void *, const char *line) { lines.push_back(line ? line : "(null)"); }

} // namespace tqtest
