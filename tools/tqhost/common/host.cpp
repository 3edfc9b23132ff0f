// SPDX-License-Identifier: MIT
#include "host.h"

#include "os.h"
#include "text.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace tqhost {

namespace {

// Prints what the library calls back with (events, control messages, file dialogs, message boxes
// and debug lines) and answers from values set on the host, a typed line or a default. The
// procedures in the ops table get their host as a context argument; events, transfer callbacks and
// deliverControlMessage carry none and go through this pointer, which the constructor sets and the
// destructor clears. A transfer starts in controlMessage, which can hand out a context, and the
// later callbacks find that context again by its number.
Host *theHost = nullptr;

constexpr char kSeparator = char(std::filesystem::path::preferred_separator);

// Both slashes count on every platform, whichever one kSeparator is.
bool hasSeparator(const std::string &s) { return s.find_first_of("/\\") != std::string::npos; }

// The pairs of a dialog filter: description and patterns, each terminated, ended by an empty text.
std::string filterText(const char *filter) {
    if (!filter) return "none";
    std::string out;
    const char *p = filter;
    // "Movies\0*.mp4\0\0" gives "Movies (*.mp4)". The limit of 16 pairs keeps the line bounded
    // when no empty text ends the list early.
    for (int pairs = 0; *p && pairs < 16; ++pairs) {
        const char *description = p;
        p += std::strlen(p) + 1;
        const char *patterns = p;
        // A description with no patterns after it leaves p on the closing terminator, so the pair
        // prints with empty brackets and the loop ends instead of stepping past the end.
        if (*p) p += std::strlen(p) + 1;
        if (!out.empty()) out += ", ";
        out += format("%s (%s)", description, patterns);
    }
    return out.empty() ? std::string("empty") : out;
}

// The length is bounded by the array, so a text that fills diagText without a terminator is still
// read only to its end.
std::string diagTextOf(const HostEvent &e) {
    return std::string(e.body.diagText, strnlen(e.body.diagText, sizeof e.body.diagText));
}

const char *kindName(int32_t kind) { return kind == 1 ? "movie" : kind == 2 ? "picture" : "unknown kind"; }

} // namespace

// Keys that differ only in case are neither less nor greater than each other, so an ordered
// container using this treats them as one key.
bool NoCase::operator()(const std::string &a, const std::string &b) const { return lower(a) < lower(b); }

// Null before the first host is constructed and after the current one is destroyed, so callers
// must check.
Host *currentHost() { return theHost; }

// The host constructed last becomes the current one and takes over the callbacks that carry no
// context.
Host::Host(Library &library) : tq(library) { theHost = this; }

Host::~Host() {
    // Only real windows need destroying; the other handles are just numbers that exist in
    // controls_.
    for (const Control &c : controls_)
        if (c.window) os::destroyControlWindow(c.handle);
    // The library must not call into a host that is gone.
    TQHostOps ops{};
    ops.size = sizeof ops;
    // The context is compared first, so a table that another host has installed since then stays
    // in place.
    if (tq.TQHostGetOps(&ops) == kTQErrorSuccess && ops.context == this) tq.TQHostSetOps(nullptr);
    // A newer host stays current. With the pointer null, an event or transfer callback that still
    // arrives is answered with 0 and touches nothing.
    if (theHost == this) theHost = nullptr;
}

// The event procedure is installed apart from the ops table, since it takes no context argument.
void Host::installAll() {
    tq.TQInstallEventProc(&Host::eventProc);
    // The control procedure comes with the first control that is no window (see createControl): where
    // controls are windows, the library's messages reach them as window messages.
    tq.TQHostSetOps(&ops(false, true, true, true));
}

// Each list ends with a null pointer, which must stay last when a kind is added. The lists are
// static and outlive the call, while the struct that points to them does not.
void Host::widenClipKinds() {
    static const char *const movies[] = {".mp4", ".m4v", ".webm", nullptr};
    static const char *const pictures[] = {".png", ".webp", nullptr};
    const TQClipKinds kinds{sizeof kinds, movies, pictures};
    tq.TQHostSetClipKinds(&kinds);
}

void Host::showClipsInline() { tq.TQHostSetPageOptions(TQ_PAGE_INLINE_CLIPS); }

// Builds the table from zero each time, so a callback whose flag is false ends up null whatever
// was set before. The result refers to ops_, which the next call overwrites.
const TQHostOps &Host::ops(bool control, bool fileDialog, bool messageBox, bool debugOutput) {
    ops_ = TQHostOps{};
    ops_.size = sizeof ops_;
    ops_.context = this;
    ops_.control = control ? &Host::controlProc : nullptr;
    ops_.fileDialog = fileDialog ? &Host::fileDialogProc : nullptr;
    ops_.messageBox = messageBox ? &Host::messageBoxProc : nullptr;
    ops_.debugOutput = debugOutput ? &Host::debugProc : nullptr;
    return ops_;
}

// ------------------------------------------------------------------------------------------------------
// Host events
// ------------------------------------------------------------------------------------------------------

int32_t Host::eventProc(HostEvent *event) { return theHost && event ? theHost->event(event) : 0; }

namespace {

// One function per event kind: it prints the event (every field for the shell, one line as a user would
// read it for the demo) and gives the host's answer. `head` opens the full line.
using EventFunction = int32_t (*)(Host &host, HostEvent &e, const std::string &head);

bool isFull(const Host &host) { return host.verbosity == Verbosity::Full; }

std::string transferFields(const HostEvent &e) {
    return format("silent %d, local %d, hostValue %d, context %s", TQ_EVENT_SILENT(&e), TQ_EVENT_LOCAL(&e),
                  TQ_EVENT_HOST_VALUE(&e), pointerText(TQ_EVENT_CONTEXT(&e)).c_str());
}

// Serves both codes, since the two events have the same fields; only the brief line tells them
// apart. The file name may be null in either form of output.
int32_t fileRegisteredOrUnregistered(Host &host, HostEvent &e, const std::string &head) {
    const char *file = static_cast<const char *>(TQ_EVENT_FILE_NAME(&e));
    if (isFull(host))
        host.print(head + format("session %d, ", e.sessionWord.i) + transferFields(e) + ", file " +
                   quoted(file));
    else
        host.print(format("  <- event %d: session %d %s %s", e.eventCode, e.sessionWord.i,
                          e.eventCode == kTQEventFileRegistered ? "registered" : "unregistered",
                          file ? lastComponent(file).c_str() : "(no name)"));
    return 0;
}

// The demo draws progress as bars (Host::eventSeen) rather than as lines.
int32_t transferProgress(Host &host, HostEvent &e, const std::string &head) {
    if (isFull(host))
        host.print(head +
                   format("session %d, percent %d, rate %d bytes/s, ", e.sessionWord.i, TQ_EVENT_PERCENT(&e),
                          TQ_EVENT_RATE(&e)) +
                   transferFields(e));
    return 0;
}

int32_t sessionNeeded(Host &host, HostEvent &e, const std::string &head) {
    const char *user = static_cast<const char *>(TQ_EVENT_REMOTE_USER(&e));
    // An event without a remote user is looked up under the empty name, while the printed line
    // still shows what actually arrived.
    std::string name = user ? user : "";
    // The question first: answering it may take calls of the host's own (opening a session).
    if (!isFull(host)) host.print(format("  <- event 4: which session serves %s?", quoted(user).c_str()));
    // The sessionNeeded function wins over the sessionAnswers table when both are set. When the
    // function is not set and the table has no entry for the name, the answer is -1.
    int32_t result = -1;
    if (host.sessionNeeded) {
        result = host.sessionNeeded(name);
    } else {
        auto it = host.sessionAnswers.find(name);
        if (it != host.sessionAnswers.end()) result = it->second;
    }
    if (isFull(host))
        host.print(head + format("session word %d, remote user %s; the host answers %d", e.sessionWord.i,
                                 quoted(user).c_str(), result));
    else
        host.print(format("  -> the host answers %d", result));
    return result;
}

int32_t bandwidthQuery(Host &host, HostEvent &e, const std::string &head) {
    // The answer travels back inside the event, not as the return value, which stays 0.
    TQ_EVENT_BANDWIDTH(&e) = host.bandwidth;
    host.print(
        isFull(host)
            ? head + format("first %d; the host answers %d at offset 12", e.sessionWord.i, host.bandwidth)
            : format("  <- event 5: the most recent bandwidth? The host measured %d kbit/s", host.bandwidth));
    return 0;
}

// Here the return value is itself the answer, unlike the queries that write into the event.
int32_t diagnostic(Host &host, HostEvent &e, const std::string &head) {
    const std::string text = quoted(diagTextOf(e).c_str());
    if (isFull(host))
        host.print(head +
                   format("first %d, tag %d, data %d, text ", e.sessionWord.i, TQ_EVENT_DIAG_TAG(&e),
                          TQ_EVENT_DIAG_DATA(&e)) +
                   text + format("; the host answers %d", host.diagResult));
    else
        host.print(format("  <- event 6: diagnostic from %d: ", e.sessionWord.i) + text);
    return host.diagResult;
}

int32_t cpuSpeedQuery(Host &host, HostEvent &e, const std::string &head) {
    // Written into the event like the bandwidth; the 0 returned below is not the speed.
    TQ_EVENT_CPU_SPEED(&e) = host.cpuSpeed;
    host.print(isFull(host)
                   ? head +
                         format("first %d; the host answers %d at offset 16", e.sessionWord.i, host.cpuSpeed)
                   : format("  <- event 7: the processor speed? The host answers %d MHz", host.cpuSpeed));
    return 0;
}

int32_t playPosition(Host &host, HostEvent &e, const std::string &head) {
    host.print(isFull(host) ? head + format("first %d, second %d, position %d", e.sessionWord.i, e.word8.i,
                                            TQ_EVENT_PLAY_POSITION(&e))
                            : format("  <- event 8: play position %d (session %d)",
                                     TQ_EVENT_PLAY_POSITION(&e), e.sessionWord.i));
    return 0;
}

int32_t recordPosition(Host &host, HostEvent &e, const std::string &head) {
    host.print(isFull(host) ? head + format("first %d, second %d, position %d (offset 16)", e.sessionWord.i,
                                            e.word8.i, TQ_EVENT_RECORD_POSITION(&e))
                            : format("  <- event 9: record position %d (session %d)",
                                     TQ_EVENT_RECORD_POSITION(&e), e.sessionWord.i));
    return 0;
}

int32_t avSetupHelp(Host &host, HostEvent &e, const std::string &head) {
    host.print(isFull(host)
                   ? head + format("value %d (offset 20)", TQ_EVENT_SETUP_HELP(&e))
                   : format("  <- event 10: show the audio/video setup help (%d)", TQ_EVENT_SETUP_HELP(&e)));
    return 0;
}

int32_t resolveLink(Host &host, HostEvent &e, const std::string &head) {
    const char *link = static_cast<const char *>(TQ_EVENT_LINK_TEXT(&e));
    // A null link skips the lookup, because it cannot be turned into a key, and is treated like a
    // link that the map does not hold.
    auto it = link ? host.links.find(link) : host.links.end();
    std::string answer = "no clip the host knows";
    // For an unknown link none of the three fields is written, so the event goes back as the
    // library filled it.
    if (it != host.links.end()) {
        // The library copies the path at once; the map keeps it alive well beyond that.
        TQ_EVENT_RESOLVED_PATH(&e) = const_cast<char *>(it->second.path.c_str());
        TQ_EVENT_LINK_SIDE(&e) = it->second.side;
        TQ_EVENT_LINK_RESOLVED(&e) = 1;
        answer = format("the %s clip ", it->second.side == 1 ? "local" : "remote") +
                 quoted(it->second.path.c_str());
    }
    host.print(isFull(host) ? head + "link " + quoted(link) + "; the host answers " + answer
                            : "  <- event 11: link " + quoted(link) + " is " + answer);
    return 0;
}

int32_t unknownEvent(Host &host, HostEvent &e, const std::string &head) {
    host.print(head + format("session word %d", e.sessionWord.i));
    return 0;
}

// Codes without a case go to unknownEvent, so the result is never null and Host::event can call it
// without a check. A new event kind needs a case here as well as its function.
EventFunction eventFunction(int32_t code) {
    switch (code) {
    case kTQEventFileRegistered:
    case kTQEventFileUnregistered:
        return fileRegisteredOrUnregistered;
    case kTQEventTransferProgress:
        return transferProgress;
    case kTQEventSessionNeeded:
        return sessionNeeded;
    case kTQEventBandwidthQuery:
        return bandwidthQuery;
    case kTQEventDiagnostic:
        return diagnostic;
    case kTQEventCPUSpeedQuery:
        return cpuSpeedQuery;
    case kTQEventPlayPosition:
        return playPosition;
    case kTQEventRecordPosition:
        return recordPosition;
    case kTQEventAVSetupHelp:
        return avSetupHelp;
    case kTQEventResolveLink:
        return resolveLink;
    default:
        return unknownEvent;
    }
}

} // namespace

int32_t Host::event(HostEvent *e) {
    const std::string head = format("  event %d %s: ", e->eventCode, eventName(e->eventCode));
    // The handler runs before eventSeen, so the observer gets the event with any answer already
    // written into it. The observer has no say in the returned result.
    int32_t result = eventFunction(e->eventCode)(*this, *e, head);
    if (eventSeen) eventSeen(*e);
    return result;
}

// ------------------------------------------------------------------------------------------------------
// Video controls
// ------------------------------------------------------------------------------------------------------

uint32_t Host::createControl(const std::string &name, std::string *error) {
    // Returns the new handle, or 0 with *error filled in; error must therefore point to a string.
    // On failure nothing is added to controls_.
    Control c;
    c.name = name;
    if (os::createControlWindow(&c.handle)) {
        c.window = true;
    } else {
        // The one control procedure answers for every control of the host's; the others stay as set.
        TQHostOps installed{};
        // The installed table is read, changed in two places and written back, because setting a
        // fresh one would drop the dialog, message box and debug procedures. The context is shared
        // by the whole table, so those procedures are also called with this host from then on.
        installed.size = sizeof installed;
        int32_t r = tq.TQHostGetOps(&installed);
        if (r == kTQErrorSuccess) {
            installed.context = this;
            installed.control = &Host::controlProc;
            r = tq.TQHostSetOps(&installed);
        }
        if (r != kTQErrorSuccess) {
            *error = "TQHostSetOps answered " + codeText(r) + ": " + tq.TQHostErrorText(r);
            return 0;
        }
        // The counter only goes up, so the handle of a destroyed control is not given to a later
        // one and a late message cannot reach the wrong control.
        c.handle = nextHandle_++;
    }
    controls_.push_back(c);
    return c.handle;
}

// A handle that is not in the list is ignored.
void Host::destroyControl(uint32_t handle) {
    for (auto it = controls_.begin(); it != controls_.end(); ++it) {
        if (it->handle != handle) continue;
        // Without its entry, the control procedure no longer answers for the handle.
        if (it->window) os::destroyControlWindow(handle);
        controls_.erase(it);
        // Leaving at once matters: the erase has invalidated the iterator that the loop would
        // advance.
        return;
    }
}

// The pointer refers to the entry inside controls_, which destroyControl erases, so look the
// control up again rather than keeping it.
Host::Control *Host::findControl(uint32_t handle) {
    for (Control &c : controls_)
        if (c.handle == handle) return &c;
    return nullptr;
}

// The match is exact, case included, and the control created first wins when two share a name.
Host::Control *Host::findControl(const std::string &name) {
    for (Control &c : controls_)
        if (c.name == name) return &c;
    return nullptr;
}

// Also works for a handle the host does not know, which lets messages about strangers be printed:
// handle 31 reads "control 0x1f".
std::string Host::controlLabel(uint32_t handle) const {
    for (const Control &c : controls_)
        if (c.handle == handle)
            return verbosity == Verbosity::Full ? format("%s (0x%x)", c.name.c_str(), handle) : c.name;
    return format("control 0x%x", handle);
}

intptr_t Host::controlProc(void *context, uint32_t control, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
    // A handle that is none of the host's controls reaches nothing, as a message to no window would.
    auto *host = static_cast<Host *>(context);
    if (!host || !host->findControl(control)) return 0;
    return deliverControlMessage(control, message, wParam, lParam);
}

// Takes the current host, since its parameters carry no context. The lParam is the address of a
// ControlMessage; with another message number or a zero lParam it is not dereferenced, and the
// call is only reported and answered with 0.
intptr_t deliverControlMessage(uint32_t control, uint32_t message, uintptr_t, intptr_t lParam) {
    Host *host = currentHost();
    if (!host) return 0;
    if (message != TQ_CONTROL_MESSAGE || !lParam) {
        host->print(format("  %s: unexpected message %u", host->controlLabel(control).c_str(), message));
        return 0;
    }
    auto *m = reinterpret_cast<ControlMessage *>(lParam);
    ControlTransferContext *context = nullptr;
    intptr_t answer = host->controlMessage(control, *m, &context);
    // controlMessage sees the message as const, so the context it offers is stored here. When it
    // offers none, the field keeps what the library put there.
    if (context) TQ_MESSAGE_CONTEXT(m) = context;
    return answer;
}

void Host::print(const std::string &line) const { say(indent + line); }

intptr_t Host::controlMessage(uint32_t control, const ControlMessage &m,
                              ControlTransferContext **contextOut) {
    const char *file = TQ_MESSAGE_FILE_NAME(&m);
    // Recorded before anything is decided, so deliveries also holds refused transfers and messages
    // for handles without a control.
    deliveries.push_back({control, file ? file : "", m.kind, m.complete});
    Control *c = findControl(control);
    intptr_t answer = 0;
    std::string reply;
    // A zero complete announces the start of a transfer, the only time an answer or a context is
    // chosen. Otherwise the clip is there to be shown and the answer stays 0.
    if (m.complete == 0) {
        answer = c ? c->answer : 0;
        // A context goes only with an accepting answer of 0. A handle without a control gets one
        // too, while a known control can decline through giveContext.
        if (answer == 0 && (!c || c->giveContext)) {
            // The library is given the address of the record inside this object, so it is
            // allocated on its own: contexts_ may grow and move its pointers, but the record stays
            // where it is.
            auto slot = std::make_unique<Context>();
            slot->control = control;
            slot->file = file ? file : "";
            // Numbers start at 1, so 0 can stand for no context: the first slot gets 0 + 1 = 1 and
            // callback finds it at index 1 - 1 = 0. Removing or reordering entries of contexts_
            // would send callbacks to the wrong transfer.
            slot->record.userData = uint32_t(contexts_.size() + 1);
            slot->record.onStarted = &Host::onStarted;
            slot->record.onProgress = &Host::onProgress;
            slot->record.onFinished = &Host::onFinished;
            *contextOut = &slot->record;
            contexts_.push_back(std::move(slot));
            reply = format("accepts (answer 0) with context %s", pointerText(*contextOut).c_str());
        } else {
            reply = format("answers %ld", long(answer));
        }
    }
    const std::string who = controlLabel(control);
    if (verbosity == Verbosity::Full) {
        // The context printed from the message is the one that arrived; a newly given one appears
        // only in the reply, because deliverControlMessage stores it after this method returns.
        print(format("  %s <- message %u: file %s, kind %d (%s), complete %d, context %s%s%s", who.c_str(),
                     TQ_CONTROL_MESSAGE, quoted(file).c_str(), m.kind, kindName(m.kind), m.complete,
                     pointerText(TQ_MESSAGE_CONTEXT(&m)).c_str(), reply.empty() ? "" : "; ", reply.c_str()));
    } else if (m.complete == 0) {
        print(format("  %s: a transfer of the %s %s starts; it %s", who.c_str(), kindName(m.kind),
                     file ? lastComponent(file).c_str() : "?", reply.c_str()));
    } else {
        print(format("  %s: shows the %s %s", who.c_str(), kindName(m.kind),
                     file ? lastComponent(file).c_str() : "?"));
    }
    return answer;
}

// The library passes back only the number from the record, so this callback and the two after it
// find the host through theHost and the transfer through that number.
int32_t Host::onStarted(uint32_t userData) {
    if (theHost) theHost->callback(userData, "onStarted", 0, 0);
    return 0;
}

int32_t Host::onProgress(uint32_t userData, int32_t progressValue, int32_t byteCount) {
    if (theHost) theHost->callback(userData, "onProgress", progressValue, byteCount);
    return 0;
}

int32_t Host::onFinished(uint32_t userData) {
    if (theHost) theHost->callback(userData, "onFinished", 0, 0);
    return 0;
}

void Host::callback(uint32_t userData, const char *what, int32_t progress, int32_t bytes) {
    // Valid numbers run from 1 to contexts_.size(); anything else is reported and dropped before
    // it is used as an index.
    if (userData == 0 || userData > contexts_.size()) {
        print(format("  %s for an unknown context %u", what, userData));
        return;
    }
    Context &c = *contexts_[userData - 1];
    const std::string who = controlLabel(c.control);
    // The callback kind is told by its text, so the strings here and below must match those that
    // the three static functions pass.
    const bool progressCall = std::strcmp(what, "onProgress") == 0;
    if (progressCall) {
        // Counted at either verbosity, because the brief output prints no progress lines and gives
        // only the total when the transfer finishes. The bytes of each call are added up as
        // increments.
        ++c.progressCalls;
        c.progressBytes += bytes;
    }
    if (verbosity == Verbosity::Full) {
        print(progressCall ? format("  %s context %u: onProgress(progress %d, bytes %d), bytesReceived %d",
                                    who.c_str(), userData, progress, bytes, c.record.bytesReceived)
                           : format("  %s context %u: %s, bytesReceived %d, done %d", who.c_str(), userData,
                                    what, c.record.bytesReceived, c.record.done));
    } else if (!progressCall) {
        std::string file = lastComponent(c.file);
        if (std::strcmp(what, "onStarted") == 0)
            print(format("  %s: onStarted for %s", who.c_str(), file.c_str()));
        else
            print(format("  %s: onFinished for %s after %d progress calls; bytesReceived %d", who.c_str(),
                         file.c_str(), c.progressCalls, c.record.bytesReceived));
    }
}

// ------------------------------------------------------------------------------------------------------
// Dialogs, boxes, debug output
// ------------------------------------------------------------------------------------------------------

int32_t Host::fileDialogProc(void *context, TQFileDialog *dialog) {
    auto *host = static_cast<Host *>(context);
    // Without a host or a dialog the answer is 0, the same as a cancelled dialog.
    return host && dialog ? host->fileDialog(dialog) : 0;
}

int32_t Host::messageBoxProc(void *context, TQWindow owner, const char *text, const char *caption,
                             uint32_t style) {
    auto *host = static_cast<Host *>(context);
    return host ? host->messageBox(owner, text, caption, style) : 0;
}

void Host::debugProc(void *context, const char *line) {
    auto *host = static_cast<Host *>(context);
    if (host && line) host->debug(line);
}

// Returns 1 with the chosen path in d->file, or 0 for a cancelled or failed dialog. Each way to
// fail returns before the copy near the end, so the buffer and lastChosen change only on success.
int32_t Host::fileDialog(TQFileDialog *d) {
    const char *kind = d->save ? "save" : "open";
    // The buffer holds the proposed name on entry and the answer on return. Reading stops at
    // fileSize, so a missing terminator does no harm.
    std::string proposed = d->file && d->fileSize ? std::string(d->file, strnlen(d->file, d->fileSize)) : "";
    print(format(
        "  %s dialog (owner %s): file %s, folder %s, filter %s, index %d, default extension %s, flags %s",
        kind, d->owner ? controlLabel(d->owner).c_str() : "none", quoted(proposed.c_str()).c_str(),
        quoted(d->initialDir).c_str(), filterText(d->filter).c_str(), d->filterIndex,
        quoted(d->defaultExt).c_str(), dialogFlagsText(d->flags).c_str()));

    DialogAnswer answer;
    std::string how = "scripted";
    // Scripted answers are used up in order, one per dialog, and come before the terminal. With
    // neither, the dialog is cancelled rather than left waiting.
    if (!dialogAnswers.empty()) {
        answer = dialogAnswers.front();
        dialogAnswers.pop_front();
    } else if (askAtTerminal) {
        how = "typed";
        terminal().beforeInput();
        std::string line;
        // The end of the input cancels just as "-" does, so a closed terminal cannot choose a file
        // by accident.
        if (!os::readLine("  path (Enter takes the proposed name, - cancels): ", &line) || line == "-") {
            answer.cancel = true;
        } else if (line.empty()) {
            answer.proposed = true;
        } else {
            answer.path = line;
        }
    } else {
        print("  -> cancelled: no answer was given for this dialog");
        return 0;
    }
    if (answer.cancel) {
        print("  -> cancelled (" + how + ")");
        return 0;
    }
    std::string path = answer.proposed ? proposed : answer.path;
    if (path.empty()) {
        print("  -> cancelled: there is no proposed name to take");
        return 0;
    }
    // A bare name goes into the dialog's folder: "clip.mp4" with the folder "/tmp/ann" becomes
    // "/tmp/ann/clip.mp4" where the separator is a slash. A path that already has a separator is
    // taken as it is.
    if (!hasSeparator(path) && d->initialDir && *d->initialDir)
        path = std::string(d->initialDir) + kSeparator + path;
    // As the system dialog of a save with one kind does: a name that does not end in the default
    // extension gets it, so that a name with a dot of its own ("ann and bob@south.example 1", a
    // contact on another server) is still saved as that kind.
    if (d->save && d->defaultExt && *d->defaultExt) {
        const std::string ext = std::string(".") + d->defaultExt;
        const std::string name = lastComponent(path);
        // With ".mp4" the last 4 characters are compared without case, so "a.MP4" stays as it is
        // and "a.b" becomes "a.b.mp4". The size test keeps the subtraction from wrapping on short
        // names, and a name that is nothing but ".mp4" gets the extension too.
        if (name.size() <= ext.size() || lower(name.substr(name.size() - ext.size())) != lower(ext))
            path += ext;
    }
    std::error_code ec;
    // The form with an error code does not throw; a path that cannot be examined counts as absent.
    // This comes after the folder and extension are added, so it tests the final path.
    bool present = std::filesystem::exists(std::filesystem::path(path), ec);
    if (!d->save && (d->flags & TQ_OFN_FILEMUSTEXIST) && !present) {
        print("  -> cancelled: " + quoted(path.c_str()) +
              " does not exist, and the dialog takes only a file that does");
        return 0;
    }
    // The terminator needs room too: a path of 259 characters fits a buffer of 260, and one of 260
    // does not. A longer path fails the dialog instead of being cut short.
    if (!d->file || path.size() + 1 > d->fileSize) {
        print(format("  -> failed: the path does not fit the dialog's buffer of %u characters", d->fileSize));
        return 0;
    }
    std::memcpy(d->file, path.c_str(), path.size() + 1);
    lastChosen = path;
    print("  -> chose " + quoted(path.c_str()) + " (" + how +
          (d->save && present ? "; the user agreed to replace the file" : "") + ")");
    return 1;
}

int32_t Host::messageBox(TQWindow owner, const char *text, const char *caption, uint32_t style) {
    // The shell shows the text exactly, escapes and all; the demo as a user would read it.
    std::string shownText = quoted(text);
    // A null text keeps its quoted form even in the brief output, since there is nothing to copy.
    if (verbosity == Verbosity::Brief && text) {
        shownText = text;
        for (char &c : shownText)
            if (c == '\n' || c == '\t') c = ' ';
        shownText = "\"" + shownText + "\"";
    }
    print(format("  message box (owner %s) %s: %s [%s]", owner ? controlLabel(owner).c_str() : "none",
                 quoted(caption).c_str(), shownText.c_str(), boxStyleText(style).c_str()));
    // The low four bits of the style select the buttons and the bits above them do not matter
    // here: 0x41 and 0x1 both leave 0x1.
    const bool okCancel = (style & 0xF) == TQ_MB_OKCANCEL;
    int32_t answer;
    std::string how = "scripted";
    if (!boxAnswers.empty()) {
        // A scripted answer is returned unchecked, even a button the box does not have; a number
        // other than OK or Cancel is printed without a name.
        answer = boxAnswers.front();
        boxAnswers.pop_front();
    } else if (askAtTerminal && okCancel) {
        how = "typed";
        terminal().beforeInput();
        std::string line;
        bool got = os::readLine("  answer (1 OK, 2 Cancel): ", &line);
        // Only "1" or "ok" in any case agrees. Other text, an empty line or the end of the input
        // counts as Cancel.
        answer = got && (line == "1" || lower(line) == "ok") ? TQ_IDOK : TQ_IDCANCEL;
    } else if (!okCancel) {
        how = "the box's only button";
        answer = TQ_IDOK;
    } else {
        how = "no answer was given";
        // A question nobody answers is declined, so nothing is agreed to by default.
        answer = TQ_IDCANCEL;
    }
    print(format("  -> %d%s (%s)", answer,
                 answer == TQ_IDOK       ? " OK"
                 : answer == TQ_IDCANCEL ? " Cancel"
                                         : "",
                 how.c_str()));
    return answer;
}

void Host::debug(const char *line) {
    // The line must not be null, which debugProc checks before calling. Trailing line ends and
    // spaces are cut because print writes a line of its own: "ready \r\n" becomes "ready", while
    // leading spaces stay.
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    print("  debug: " + text);
}

} // namespace tqhost
