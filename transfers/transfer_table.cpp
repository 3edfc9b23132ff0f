// SPDX-License-Identifier: MIT
// The table of file transfers in progress: registration, progress with rate and percentage, and the end
// of a transfer, reported to the host and to the session's video control.
#include "transfers/transfer_table.h"

#include "core/host_events.h"
#include "core/host_extension.h"
#include "core/runtime.h"
#include "sessions/registry.h"
#include "storage/file_kinds.h"
#include "transfers/movie_queue.h"
#include "transfers/transfer_state.h"

#include <cstring>

namespace tq {

namespace {

TransferTable &table() { return transferTable(); }

constexpr size_t kLongestName = sizeof(TransferEntry::fileName) - 1;

// Paths of one session share long prefixes and differ near their end, so a key of the length and the
// last bytes tells them apart without reading the prefix; names that differ only in case share a key,
// which lets one key serve the registration's comparison without regard to case as well as the exact one
// of the other calls.
constexpr size_t kTailBytes = sizeof(TransferKey::tail);

TransferKey keyOf(const char *name) {
    TransferKey k{uint32_t(std::strlen(name)), {}};
    size_t take = k.length < kTailBytes ? k.length : kTailBytes;
    unsigned char bytes[kTailBytes] = {};
    std::memcpy(bytes, name + k.length - take, take);
    for (unsigned char &c : bytes)
        c = static_cast<unsigned char>(asciiLower(char(c)));
    std::memcpy(k.tail, bytes, sizeof bytes);
    return k;
}

uint32_t hashOf(const TransferKey &k) {
    uint64_t h = (k.tail[0] ^ (k.tail[1] * 0x9E3779B97F4A7C15u) ^ k.length) * 0xFF51AFD7ED558CCDu;
    return uint32_t(h >> 32);
}

bool sameKey(const TransferKey &a, const TransferKey &b) {
    return a.length == b.length && a.tail[0] == b.tail[0] && a.tail[1] == b.tail[1];
}

// Registration matches names without regard to case, and every entry holds its name from the start of
// its registration to the end of its removal.
int findIgnoringCase(const char *fileName) {
    const TransferTable &t = table();
    const TransferKey k = keyOf(fileName);
    const uint32_t h = hashOf(k);
    for (int i = 0, n = t.count; i < n; ++i)
        if (t.hashes[i] == h && sameKey(t.keys[i], k) && foldCompare(t.slots[i].fileName, fileName) == 0)
            return i;
    return -1;
}

// Progress and unregistration match exactly, and see only transfers whose control has heard of them and
// that are not ending.
int findActive(const char *fileName) {
    if (!fileName) return -1;
    const TransferTable &t = table();
    const TransferKey k = keyOf(fileName);
    const uint32_t h = hashOf(k);
    for (int i = 0, n = t.count; i < n; ++i) {
        if (t.hashes[i] != h || !sameKey(t.keys[i], k)) continue;
        const TransferEntry &e = t.slots[i];
        if (e.phase == kTransferActive && std::strcmp(e.fileName, fileName) == 0) return i;
    }
    return -1;
}

// A transfer as the calls out of the library leave it. Any call out (an event, a control's message or
// callback) may end this transfer, or end and register others and so move it to another slot: after each
// one, the transfer is taken up again through its reference, which finds it by its serial, or says that
// it is gone. Most calls out move nothing, so the slot where it stood is looked at first.
class TransferRef {
  public:
    explicit TransferRef(const TransferEntry &entry)
        : serial_(entry.serial), slot_(int(&entry - table().slots)) {}
    // The transfer's entry, or null once it is gone.
    TransferEntry *get() {
        TransferTable &t = table();
        if (slot_ < t.count && t.slots[slot_].serial == serial_) return &t.slots[slot_];
        for (int i = 0, n = t.count; i < n; ++i)
            if (t.slots[i].serial == serial_) return &t.slots[slot_ = i];
        return nullptr;
    }

  private:
    uint32_t serial_;
    int slot_;
};

// The last slot is never filled: at most kTransferSlots - 1 entries are in use.
bool tableFull() { return table().count + 1 >= kTransferSlots; }

// Sums wrap as the 32-bit counters of the host do, never as undefined overflow.
int32_t wrappingAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// What every event of a transfer tells the host about it.
TransferEventFields eventFields(const TransferEntry &entry, ControlTransferContext *context) {
    return TransferEventFields{entry.sessionId, entry.silent, entry.local, entry.hostValue, context};
}

// Tells the control of a transfer that is starting; the control's answer. A missing control leaves the
// file to be handed over at the end.
int32_t announceStart(TransferRef transfer, const char *fileName, int32_t kind) {
    TransferEntry *entry = transfer.get();
    TQWindow control = chosenControl(entry->sessionId, entry->local);
    if (!control) {
        entry->handOverAtEnd = 1;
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
    if (!(entry = transfer.get())) return kTQErrorSuccess;
    entry->context = context;
    if (context && context->userData && context->onStarted) context->onStarted(context->userData);
    return kTQErrorSuccess;
}

// Hands a file whose control did not exist at its start to that control now, or queues it.
void handOver(int32_t sessionId, int32_t local, const char *fileName) {
    TQWindow control = chosenControl(sessionId, local);
    if (!control) {
        movieQueueAdd(sessionId, fileName, local);
        return;
    }
    ControlMessage message{};
    message.kind = fileKind(fileName);
    message.complete = 1;
    TQ_MESSAGE_FILE_NAME(&message) = fileName;
    sendControlMessage(control, &message);
}

void removeEntry(const TransferEntry *entry) {
    TransferTable &t = table();
    for (auto i = int(entry - t.slots); i + 1 < t.count; ++i) {
        t.slots[i] = t.slots[i + 1];
        t.keys[i] = t.keys[i + 1];
        t.hashes[i] = t.hashes[i + 1];
    }
    --t.count;
    t.slots[t.count] = TransferEntry{};
    t.keys[t.count] = TransferKey{};
    t.hashes[t.count] = 0;
}

} // namespace

int32_t transferRegister(const char *remoteUser, const char *fileName, int32_t totalBytes, int32_t silent,
                         int32_t local, int32_t hostValue) {
    // A name the entry cannot hold whole is refused: a cut name could match another file.
    if (!fileName || std::strlen(fileName) > kLongestName) return kTQErrorNullPointer;
    if (findIgnoringCase(fileName) >= 0) return kTQErrorFileAlreadyRegistered;
    SessionRecord *session = sessionFindByRemoteUser(remoteUser);
    if (!session || session->sessionId <= 0) return kTQErrorNoSessionForUser;
    // A full table is a failure the caller must see: its progress reports would vanish otherwise.
    if (tableFull()) return kTQErrorResourceUnavailable;

    // The entry takes its slot and its name at once, so that a registration made from inside the calls
    // below finds both taken; progress and unregistration find it only once the control has heard of it.
    TransferTable &t = table();
    t.keys[t.count] = keyOf(fileName);
    t.hashes[t.count] = hashOf(t.keys[t.count]);
    TransferEntry &entry = t.slots[t.count++];
    entry = TransferEntry{};
    std::strcpy(entry.fileName, fileName);
    entry.totalBytes = totalBytes;
    entry.sessionId = session->sessionId;
    entry.silent = silent;
    entry.local = local;
    entry.hostValue = hostValue;
    entry.phase = kTransferRegistering;
    // Serial 0 stands for no entry; the counter skips it when it wraps.
    if (++t.nextSerial == 0) ++t.nextSerial;
    entry.serial = t.nextSerial;
    TransferRef transfer(entry);

    sendFileRegistered(eventFields(entry, nullptr), fileName);
    int32_t result = kTQErrorSuccess;
    if (!silent) {
        int32_t kind = fileKind(fileName);
        if (kind == 0) {
            if (TransferEntry *e = transfer.get()) removeEntry(e);
            return kTQErrorFailure;
        }
        if (transfer.get()) result = announceStart(transfer, fileName, kind);
    }
    if (TransferEntry *e = transfer.get()) e->phase = kTransferActive;
    return result;
}

void transferProgress(const char *fileName, int32_t progressValue, int32_t byteCount) {
    int index = findActive(fileName);
    if (index < 0) return;
    TransferEntry *entry = &table().slots[index];
    ControlTransferContext *context = entry->silent ? nullptr : entry->context;
    // A report made from inside the callback or the event of a report of the same transfer counts its
    // bytes and calls nothing: calling again from there would never end.
    if (entry->reporting) {
        entry->bytesDone = wrappingAdd(entry->bytesDone, byteCount);
        if (context) context->bytesReceived = wrappingAdd(context->bytesReceived, byteCount);
        return;
    }
    TransferRef transfer(*entry);
    entry->reporting = 1;
    if (progressValue != 0 && context && context->userData && context->onProgress) {
        context->onProgress(context->userData, progressValue, byteCount);
        if (!(entry = transfer.get())) return;
        if (entry->phase != kTransferActive) {
            entry->reporting = 0;
            return;
        }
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
        sendTransferProgress(eventFields(*entry, entry->context), percentage, rate);
        if (!(entry = transfer.get())) return;
    }
    entry->reporting = 0;
}

void transferUnregister(const char *fileName) {
    int index = findActive(fileName);
    if (index < 0) return;
    // From here on the transfer is ending: an unregistration made from inside the calls below finds
    // nothing to end, so each transfer ends once.
    TransferEntry *entry = &table().slots[index];
    entry->phase = kTransferEnding;
    TransferRef transfer(*entry);
    if (!entry->silent && entry->context) {
        ControlTransferContext *context = entry->context;
        if (context->userData && context->onFinished) {
            context->onFinished(context->userData);
            if (!(entry = transfer.get())) return;
        }
        context->done = 1;
    }

    if (entry->handOverAtEnd) {
        handOver(entry->sessionId, entry->local, fileName);
        if (!(entry = transfer.get())) return;
    }

    if (hostEventInstalled()) {
        sendFileUnregistered(eventFields(*entry, entry->context), fileName);
        if (!(entry = transfer.get())) return;
    }

    removeEntry(entry);
}

} // namespace tq
