// Finished movies and pictures that wait until the control that should show them exists.
#include "transfers/movie_queue.h"

#include "core/host_extension.h"
#include "core/module_state.h"
#include "storage/file_kinds.h"

#include <cstring>

namespace tq {

namespace {

CursorList *&queue() { return state().movieQueue; }

void releaseItem(void *item) { platform().release(item); }

} // namespace

TQWindow chosenControl(int32_t sessionId, int32_t local) {
    return local == 1 ? smGetRecorderForSession(sessionId) : smGetPlayerForSession(sessionId);
}

void movieQueueCreate() { queue() = listCreate(releaseItem, nullptr); }

void movieQueueDestroy() {
    listDestroy(queue());
    queue() = nullptr;
}

} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQAddToMainMovieQueue(int32_t sessionId, const char *fileName, int32_t local) {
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
    if (local == 1)
        debugLine("Adding %s on Session %d to Local Dorvy \n", item->fileName, sessionId);
    else
        debugLine("Adding %s on Session %d to Remote Dorvy \n", item->fileName, sessionId);
    if (!listAppend(queue(), item)) {
        releaseItem(item);
        return kTQErrorResourceUnavailable;
    }
    return kTQErrorSuccess;
}

TQ_API void TQPlayQueuedMovies(int32_t sessionId) {
    if (sessionId == 0) return;
    debugLine("TQPlayQueuedMovies for session %d \n", sessionId);
    CursorList *list = queue();
    TQListCursor *cursor = listRewind(list);
    while (!listAtEnd(cursor)) {
        debugLine("Not at End \n");
        auto *item = static_cast<QueuedMovie *>(listCurrent(cursor));
        if (!item) {
            debugLine("NULL ITEM \n");
            listAdvance(cursor);
            continue;
        }
        if (item->sessionId != sessionId) {
            debugLine("Skipping item for session %d \n", item->sessionId);
            listAdvance(cursor);
            continue;
        }
        // The item leaves the queue before its control hears of it: a control that calls back into the
        // library (to play the queue again, to add a file) then finds a queue without it, so no item is
        // delivered twice.
        listRemoveAtCursor(list, cursor);
        bool more = !listAtEnd(cursor);
        ControlMessage message{};
        message.kind = item->kind;
        message.complete = 1;
        TQ_MESSAGE_FILE_NAME(&message) = item->fileName;
        TQWindow control;
        if (item->local == 1) {
            debugLine("Putting %s on Local Dorvy Queue \n", item->fileName);
            control = smGetRecorderForSession(sessionId);
        } else {
            debugLine("Putting %s on Remote Dorvy Queue \n", item->fileName);
            control = smGetPlayerForSession(sessionId);
        }
        if (control) {
            debugLine("%s is queued Queued \n", item->fileName);
            sendControlMessage(control, &message);
            // A queue played from inside the control's handler runs the list's one cursor to its end;
            // the rest of this session's items are then sought again from the front.
            if (more && listAtEnd(cursor)) cursor = listRewind(list);
        } else {
            debugLine(" The damn dorvy still doesn't exist \n");
        }
        releaseItem(item);
    }
}

} // extern "C"
