// The table of file transfers in progress: registration, progress with rate and percentage, and the end
// of a transfer, reported to the host and to the session's video control.
#include "core/host_events.h"
#include "core/host_extension.h"
#include "core/module_state.h"
#include "core/runtime.h"
#include "sessions/registry.h"
#include "storage/file_kinds.h"
#include "transfers/movie_queue.h"

#include <cstring>

namespace tq {

namespace {

TransferTable &table() { return state().transfers; }

constexpr size_t kLongestName = sizeof(TransferEntry::fileName) - 1;

// Registration matches names without regard to case, progress and the end of a transfer exactly.
int findIgnoringCase(const char *fileName) {
    for (int i = 0; i < table().count; ++i)
        if (foldCompare(table().slots[i].fileName, fileName) == 0) return i;
    return -1;
}

int findExactly(const char *fileName) {
    if (!fileName) return -1;
    for (int i = 0; i < table().count; ++i)
        if (std::strcmp(table().slots[i].fileName, fileName) == 0) return i;
    return -1;
}

// The last slot is never filled: at most kTransferSlots - 1 entries are in use.
bool tableFull() { return table().count + 1 >= kTransferSlots; }

// Sums wrap as the 32-bit counters of the host do, never as undefined overflow.
int32_t wrappingAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The words of an event that every transfer event carries. On platforms with wide pointers the word at 36
// stays 0 and the context travels in the record's pointer field; elsewhere both name the same word.
HostEvent &transferEvent(int32_t code, const TransferEntry &entry, ControlTransferContext *context) {
    HostEvent &e = firstEventRecord();
    e.eventCode = code;
    e.sessionWord.i = entry.sessionId;
    TQ_EVENT_WORD(&e, 24) = entry.silent;
    TQ_EVENT_WORD(&e, 28) = entry.local;
    TQ_EVENT_WORD(&e, 32) = entry.hostValue;
    TQ_EVENT_WORD(&e, 36) = 0;
    TQ_EVENT_CONTEXT(&e) = context;
    return e;
}

void setEventFileName(HostEvent &e, const char *fileName) {
    TQ_EVENT_WORD(&e, 40) = 0;
    TQ_EVENT_FILE_NAME(&e) = const_cast<char *>(fileName);
}

// Tells the control of a transfer that is starting; the control's answer, with `entry.context` set when
// it accepted. A missing control leaves the file to be handed over at the end.
int32_t announceStart(TransferEntry &entry, const char *fileName, int32_t kind) {
    TQWindow control = chosenControl(entry.sessionId, entry.local);
    if (!control) {
        entry.deliverAtEnd = 1;
        return kTQErrorSuccess;
    }
    ControlMessage message{};
    message.kind = kind;
    message.complete = 0;
    TQ_MESSAGE_FILE_NAME(&message) = fileName;
    TQ_MESSAGE_CONTEXT(&message) = nullptr;
    auto answer = int32_t(sendControlMessage(control, &message));
    if (answer != 0) return answer;
    ControlTransferContext *context = TQ_MESSAGE_CONTEXT(&message);
    entry.context = context;
    if (context && context->userData && context->onStarted) context->onStarted(context->userData);
    return kTQErrorSuccess;
}

// Hands a file whose control did not exist at its start to that control now, or queues it.
void deliverAtEnd(const TransferEntry &entry, const char *fileName) {
    TQWindow control = chosenControl(entry.sessionId, entry.local);
    if (!control) {
        TQAddToMainMovieQueue(entry.sessionId, fileName, entry.local);
        return;
    }
    ControlMessage message{};
    message.kind = fileKind(fileName);
    message.complete = 1;
    TQ_MESSAGE_FILE_NAME(&message) = fileName;
    sendControlMessage(control, &message);
}

void removeSlot(int index) {
    TransferTable &t = table();
    for (int i = index; i + 1 < t.count; ++i)
        t.slots[i] = t.slots[i + 1];
    --t.count;
    t.slots[t.count] = TransferEntry{};
}

} // namespace

} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQRegisterFile(const char *remoteUser, const char *fileName, int32_t totalBytes,
                              int32_t silent, int32_t local, int32_t hostValue) {
    // A name the entry cannot hold whole is refused: a cut name could match another file.
    if (!fileName || std::strlen(fileName) > kLongestName) return kTQErrorNullPointer;
    if (findIgnoringCase(fileName) >= 0) return kTQErrorFileAlreadyRegistered;
    SessionRecord *session = sessionFindByRemoteUser(remoteUser);
    if (!session || session->sessionId <= 0) return kTQErrorNoSessionForUser;
    // A full table is a failure the caller must see: its progress reports would vanish otherwise.
    if (tableFull()) return kTQErrorResourceUnavailable;

    // The entry is made up here and enters the table only after the host and the control have heard of
    // it, so that a control calling back into the library does not find it yet, and a registration or
    // removal made from inside those calls cannot land in the same slot.
    TransferEntry entry{};
    std::strcpy(entry.fileName, fileName);
    entry.totalBytes = totalBytes;
    entry.sessionId = session->sessionId;
    entry.silent = silent;
    entry.local = local;
    entry.hostValue = hostValue;

    if (hostEventInstalled()) {
        HostEvent &e = transferEvent(kTQEventFileRegistered, entry, nullptr);
        e.word12 = 0;
        setEventFileName(e, fileName);
        sendFirstEvent();
    }

    int32_t result = kTQErrorSuccess;
    if (!silent) {
        int32_t kind = fileKind(fileName);
        if (kind == 0) return kTQErrorFailure;
        result = announceStart(entry, fileName, kind);
    }

    // What the calls above may have registered meanwhile still counts.
    if (findIgnoringCase(fileName) >= 0) return kTQErrorFileAlreadyRegistered;
    if (tableFull()) return kTQErrorResourceUnavailable;
    table().slots[table().count++] = entry;
    return result;
}

TQ_API void TQFileTransferProgress(const char *fileName, int32_t progressValue, int32_t byteCount) {
    int index = findExactly(fileName);
    if (index < 0) return;
    TransferEntry *entry = &table().slots[index];
    ControlTransferContext *context = entry->silent ? nullptr : entry->context;
    if (progressValue != 0 && context && context->userData && context->onProgress) {
        context->onProgress(context->userData, progressValue, byteCount);
        // The callback may have ended this transfer or others, moving the entries.
        if ((index = findExactly(fileName)) < 0) return;
        entry = &table().slots[index];
        context = entry->silent ? nullptr : entry->context;
    }

    int32_t rate;
    uint32_t now = platform().clockMilliseconds();
    if (entry->startTime == 0) {
        entry->startTime = now;
        rate = 0;
    } else {
        auto elapsed = int32_t(now - entry->startTime);
        rate = elapsed < 1 ? -1 : mulDiv(entry->bytesDone, 1000, elapsed);
    }

    entry->bytesDone = wrappingAdd(entry->bytesDone, byteCount);
    if (context) context->bytesReceived = wrappingAdd(context->bytesReceived, byteCount);
    int32_t percentage = mulDiv(entry->bytesDone, 100, entry->totalBytes);

    if (hostEventInstalled()) {
        HostEvent &e = transferEvent(kTQEventTransferProgress, *entry, entry->context);
        e.word8.i = percentage;
        e.word12 = rate;
        sendFirstEvent();
    }
}

TQ_API int32_t TQUnregisterFile(const char *fileName) {
    int index = findExactly(fileName);
    if (index < 0) return kTQErrorSuccess;
    // Every call out of the library may end or add transfers, moving the entries; the entry is looked up
    // again after each, and a transfer ended meanwhile is not ended twice.
    TransferEntry *entry = &table().slots[index];
    if (!entry->silent && entry->context) {
        ControlTransferContext *context = entry->context;
        if (context->userData && context->onFinished) {
            context->onFinished(context->userData);
            if ((index = findExactly(fileName)) < 0) return kTQErrorSuccess;
            entry = &table().slots[index];
        }
        context->done = 1;
    }

    if (entry->deliverAtEnd) {
        TransferEntry copy = *entry;
        deliverAtEnd(copy, fileName);
        if ((index = findExactly(fileName)) < 0) return kTQErrorSuccess;
        entry = &table().slots[index];
    }

    if (hostEventInstalled()) {
        HostEvent &e = transferEvent(kTQEventFileUnregistered, *entry, entry->context);
        setEventFileName(e, fileName);
        sendFirstEvent();
        if ((index = findExactly(fileName)) < 0) return kTQErrorSuccess;
    }

    removeSlot(index);
    return kTQErrorSuccess;
}

} // extern "C"
