// Finished movies and pictures that wait until the control that should show them exists.
#include "transfers/movie_queue.h"

#include "core/host_extension.h"
#include "core/interface_texts.h"
#include "api/module_state.h"
#include "storage/file_kinds.h"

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

} // namespace

TQWindow chosenControl(int32_t sessionId, int32_t local) {
    return local == 1 ? smGetRecorderForSession(sessionId) : smGetPlayerForSession(sessionId);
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
    ++queue().changes;
    return kTQErrorSuccess;
}

void movieQueuePlay(int32_t sessionId) {
    if (sessionId == 0) return;
    // A pass of this session is running further out: it delivers what was queued when it began.
    PlayPass pass(sessionId);
    if (!pass.entered()) return;
    QueueState &q = queue();
    const uint32_t epoch = q.epoch;
    const uint32_t limit = q.nextSerial;
    debugLine(kDebugPlayQueued, sessionId);

    // Every debug line and every control message may call back into the library. A shut-down or a new
    // start-up takes the queue away, and the pass stops. Any other change to the queue may have moved or
    // freed what the cursor stood on: the walk then finds its place again by the serials, which grow
    // along the queue, so that each item is looked at once and the pass always comes to an end.
    uint32_t changes = q.changes;
    TQListCursor *cursor = listRewind(q.list);
    bool visited = false; // whether `next` holds the serial where the walk resumes
    uint32_t next = 0;
    auto settle = [&](uint32_t from) {
        if (q.epoch != epoch) return false;
        if (q.changes == changes) return true;
        changes = q.changes;
        cursor = listRewind(q.list);
        while (visited && !listAtEnd(cursor)) {
            auto *item = static_cast<QueuedMovie *>(listCurrent(cursor));
            if (item && int32_t(item->serial - from) >= 0) break;
            listAdvance(cursor);
        }
        return true;
    };
    // Past the item of `serial`, wherever the calls out have left the cursor.
    auto moveOn = [&](uint32_t serial) {
        next = serial + 1;
        visited = true;
        bool unchanged = q.changes == changes;
        if (!settle(next)) return false;
        if (unchanged) listAdvance(cursor);
        return true;
    };

    while (settle(next) && !listAtEnd(cursor)) {
        auto *item = static_cast<QueuedMovie *>(listCurrent(cursor));
        // What was queued after the pass began waits for the next one (and all that follows it is newer):
        // a control that queues a file again as it takes it would otherwise be fed for ever.
        if (item && !queuedBefore(item->serial, limit)) break;
        debugLine(kDebugPlayNotAtEnd);
        if (!item) {
            debugLine(kDebugPlayNullItem);
            if (q.epoch != epoch) return;
            if (q.changes == changes) listAdvance(cursor);
            continue;
        }
        const uint32_t serial = item->serial;
        if (!settle(serial) || listAtEnd(cursor)) break;
        item = static_cast<QueuedMovie *>(listCurrent(cursor));
        if (!item || item->serial != serial) continue; // taken away meanwhile
        if (item->sessionId != sessionId) {
            debugLine(kDebugPlaySkipping, item->sessionId);
            if (!moveOn(serial)) return;
            continue;
        }
        // The item leaves the queue before anyone hears of it, so no call back into the library can
        // deliver it twice or free it under this pass.
        listRemoveAtCursor(q.list, cursor);
        changes = ++q.changes;
        next = serial + 1;
        visited = true;
        ControlMessage message{};
        message.kind = item->kind;
        message.complete = 1;
        TQ_MESSAGE_FILE_NAME(&message) = item->fileName;
        TQWindow control;
        if (item->local == 1) {
            debugLine(kDebugPlayToLocal, item->fileName);
            control = smGetRecorderForSession(sessionId);
        } else {
            debugLine(kDebugPlayToRemote, item->fileName);
            control = smGetPlayerForSession(sessionId);
        }
        if (control) {
            debugLine(kDebugPlaySending, item->fileName);
            sendControlMessage(control, &message);
        } else {
            debugLine(kDebugPlayNoControl);
        }
        releaseItem(item);
    }
}

} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQAddToMainMovieQueue(int32_t sessionId, const char *fileName, int32_t local) {
    return movieQueueAdd(sessionId, fileName, local);
}

TQ_API void TQPlayQueuedMovies(int32_t sessionId) { movieQueuePlay(sessionId); }

} // extern "C"
