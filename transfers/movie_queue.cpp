// SPDX-License-Identifier: MIT
// Finished movies and pictures that wait until the control that should show them exists.
#include "transfers/movie_queue.h"

#include "core/host_extension.h"
#include "core/interface_texts.h"
#include "sessions/registry.h"
#include "storage/file_kinds.h"
#include "transfers/transfer_state.h"

#include <cstring>

namespace tq {

namespace {

QueueState &queue() { return queueState(); }

void releaseItem(void *item) { platform().release(item); }

// One play pass of a session, known to the queue while it runs so that a pass of the same session
// started from inside it (by a control's handler, or by the debug output) does nothing.
class PlayPass {
  public:
    explicit PlayPass(int32_t sessionId) {
        QueueState &q = queue();
        for (int i = 0; i < q.playDepth; ++i)
            if (q.playing[i] == sessionId) return;
        if (q.playDepth >= kMaxNestedPlays) return;
        q.playing[q.playDepth++] = sessionId;
        entered_ = true;
    }
    ~PlayPass() {
        if (entered_) --queue().playDepth;
    }
    PlayPass(const PlayPass &) = delete;
    PlayPass &operator=(const PlayPass &) = delete;
    bool entered() const { return entered_; }

  private:
    bool entered_ = false;
};

// Serials are compared as distances, so the counter may wrap.
bool queuedBefore(uint32_t serial, uint32_t limit) { return int32_t(serial - limit) < 0; }

// What a play pass met in the queue, in queue order: an item of another session (reported as skipped), a
// null item, or an item of its own session, which the pass has taken out of the queue and now owns.
struct Met {
    QueuedMovie *taken;
    int32_t skippedSession;
    bool nullItem;
};
// The most that one step of a pass takes before it delivers: a step needs no memory of its own, and a
// long queue is walked in steps.
constexpr int kStepSize = 32;

// Walks the queue from the first item queued at `from` or later, up to kStepSize items queued before
// `limit`, and takes the session's items out of it. Nothing here calls out of the library, so the queue
// cannot change under the walk. The number of items met; `from` moves past them, and `more` says whether
// the queue holds further items for this pass.
int takeStep(Met (&met)[kStepSize], bool &more, int32_t sessionId, uint32_t &from, bool started,
             uint32_t limit) {
    QueueState &q = queue();
    int count = 0;
    more = false;
    TQListCursor *cursor = listRewind(q.list);
    while (started && !listAtEnd(cursor)) {
        auto *item = static_cast<QueuedMovie *>(listCurrent(cursor));
        if (item && !queuedBefore(item->serial, from)) break;
        listAdvance(cursor);
    }
    while (!listAtEnd(cursor)) {
        auto *item = static_cast<QueuedMovie *>(listCurrent(cursor));
        // What was queued after the pass began waits for the next one (and all that follows it is newer):
        // a control that queues a file again as it takes it would otherwise be fed for ever.
        if (item && !queuedBefore(item->serial, limit)) return count;
        if (count == kStepSize) {
            more = true;
            return count;
        }
        Met &m = met[count++];
        m = Met{nullptr, 0, item == nullptr};
        if (!item) {
            listAdvance(cursor);
            continue;
        }
        from = item->serial + 1;
        if (item->sessionId != sessionId) {
            m.skippedSession = item->sessionId;
            listAdvance(cursor);
            continue;
        }
        // The item leaves the queue before anyone hears of it, so no call back into the library can
        // deliver it twice or free it under this pass. The cursor then stands on the item after it.
        listRemoveAtCursor(q.list, cursor);
        m.taken = item;
    }
    return count;
}

// Hands one taken item to its control, with the lines that tell of it. False when the library was shut
// down or started again meanwhile (each debug line and the control's message may call back into it).
bool deliver(QueuedMovie &item, int32_t sessionId, uint32_t epoch) {
    ControlMessage message{};
    message.kind = item.kind;
    message.complete = 1;
    TQ_MESSAGE_FILE_NAME(&message) = item.fileName;
    if (item.local == 1)
        debugLine(kDebugPlayToLocal, item.fileName);
    else
        debugLine(kDebugPlayToRemote, item.fileName);
    if (queue().epoch != epoch) return false;
    // Looked up after the debug line, which may have changed the session's controls.
    TQWindow control = chosenControl(sessionId, item.local);
    if (control) {
        debugLine(kDebugPlaySending, item.fileName);
        if (queue().epoch != epoch) return false;
        sendControlMessage(control, &message);
    } else {
        debugLine(kDebugPlayNoControl);
    }
    return queue().epoch == epoch;
}

} // namespace

TQWindow chosenControl(int32_t sessionId, int32_t local) {
    const SessionRecord *session = sessionFindById(sessionId);
    if (!session) return 0;
    return local == 1 ? session->recorder : session->player;
}

void movieQueueCreate() {
    ++queue().epoch;
    queue().list = listCreate(releaseItem, nullptr);
}

void movieQueueDestroy() {
    ++queue().epoch;
    CursorList *list = queue().list;
    queue().list = nullptr;
    listDestroy(list);
}

int32_t movieQueueAdd(int32_t sessionId, const char *fileName, int32_t local) {
    int32_t kind = fileKind(fileName);
    if (kind == 0) return kTQErrorFailure;
    // A longer name would have to be cut, and a cut name could be another file.
    if (std::strlen(fileName) >= sizeof(QueuedMovie::fileName)) return kTQErrorNullPointer;
    auto *item = static_cast<QueuedMovie *>(platform().allocate(sizeof(QueuedMovie)));
    if (!item) return kTQErrorResourceUnavailable;
    item->sessionId = sessionId;
    std::strcpy(item->fileName, fileName);
    item->local = local;
    item->kind = kind;
    // The debug output may call back into the library; the item is not in the queue yet, so what such a
    // call does to the queue cannot reach it.
    if (local == 1)
        debugLine(kDebugQueueLocal, item->fileName, sessionId);
    else
        debugLine(kDebugQueueRemote, item->fileName, sessionId);
    item->serial = queue().nextSerial++;
    if (!listAppend(queue().list, item)) {
        releaseItem(item);
        return kTQErrorResourceUnavailable;
    }
    return kTQErrorSuccess;
}

void movieQueuePlay(int32_t sessionId) {
    if (sessionId == 0) return;
    // A pass of this session is running further out: it delivers what was queued when it began.
    PlayPass pass(sessionId);
    if (!pass.entered()) return;
    const uint32_t epoch = queue().epoch;
    const uint32_t limit = queue().nextSerial;
    debugLine(kDebugPlayQueued, sessionId);
    if (queue().epoch != epoch) return;

    // Each step first takes the session's items out of the queue, calling nothing, then tells of what it
    // met and delivers what it took. A shut-down or a new start-up from inside a call out ends the pass;
    // the items it still holds are its own to release.
    uint32_t from = 0;
    bool more = true;
    for (bool started = false; more; started = true) {
        Met met[kStepSize];
        int count = takeStep(met, more, sessionId, from, started, limit);
        bool live = true;
        for (int i = 0; i < count; ++i) {
            Met &m = met[i];
            if (live) {
                debugLine(kDebugPlayNotAtEnd);
                live = queue().epoch == epoch;
            }
            if (live && m.nullItem)
                debugLine(kDebugPlayNullItem);
            else if (live && !m.taken)
                debugLine(kDebugPlaySkipping, m.skippedSession);
            else if (live)
                live = deliver(*m.taken, sessionId, epoch);
            live = live && queue().epoch == epoch;
            if (m.taken) releaseItem(m.taken);
        }
        if (!live) return;
    }
}

} // namespace tq
