// SPDX-License-Identifier: MIT
// The exports as shell commands: one plain function each, which converts the command's words in the
// order of the export's parameters, calls it and says what its result is. The table at the end lists
// them in the order `help` shows them.
#include "commands.h"

#include "common/text.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace tqhost {

namespace {

// printf-style arguments for TQDiag and TQDiagTag, checked against the format so that each conversion
// gets the type it reads.
struct FormatArg {
    // Says which of the two fields below holds the value: text when true, number when false.
    // formatArgs leaves the other one 0 or null.
    bool isText;
    int32_t number;
    // Borrowed from a word of the Call, so a FormatArg may not outlive that Call or a change to
    // its args.
    const char *text;
};

// Walks the format once and notes the type that each conversion reads: "%-5s took %03d ms, 100%%"
// gives {true, false}, as %% reads no argument. An empty result can mean a null format, a format
// without conversions or a refused one, so the caller has to look at error and not at the list.
std::vector<bool> conversions(const char *format, std::string *error) {
    std::vector<bool> textAt; // one entry per conversion: true for %s
    // A lone % at the end of the format leaves p on the terminating null; that matches no
    // conversion below and returns with the error, so the ++p of this loop does not step past the
    // end.
    for (const char *p = format; p && *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        // The test of *p comes first because strchr also finds the terminating null of its set;
        // without it a format ending here would be read past its end. The test before the
        // conversion letters below is there for the same reason.
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        // Width and precision are digits only. A * would read an argument of its own, which the
        // list has no entry for, so it falls through to the error, as do length modifiers such as
        // l or z: the numbers passed on are 32 bits wide.
        while (*p >= '0' && *p <= '9')
            ++p;
        // A point without digits is accepted too; in printf it means precision 0.
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        // Signed, unsigned and character conversions share one entry, as the argument is an
        // int32_t for each of them. A word of -1 under %x therefore prints as ffffffff.
        if (*p && std::strchr("diuxXc", *p)) {
            textAt.push_back(false);
        } else if (*p == 's') {
            textAt.push_back(true);
        } else {
            *error = "the format may use %d %i %u %x %X %c %s and %% (with flags, width and precision) only";
            return {};
        }
    }
    return textAt;
}

// Bounds the templates below at compile time. Each further argument may be a number or a text,
// which doubles the combinations: 1 + 2 + 4 + 8 + 16 = 31 versions of callFormatted for a limit of
// 4, and 63 for a limit of 5.
constexpr size_t kMostFormatArgs = 4;

// Turns a list known at run time into a variadic call whose argument types are fixed at compile
// time. Each step appends the next entry with its own type: for {text "abc", number 7} it goes
// from no arguments to (const char *), then to (const char *, int32_t), and there calls f("abc",
// 7).
template <typename F, typename... A>
void callFormatted(F &f, const std::vector<FormatArg> &args, A... taken) {
    // The pack has as many arguments as the list, so this is the one step that calls f. A list
    // longer than kMostFormatArgs would end without a call, which is why formatArgs refuses it
    // first.
    if (sizeof...(A) == args.size()) {
        f(taken...);
        return;
    }
    // It has to be if constexpr: a plain if would still instantiate the next longer pack, and that
    // one the next, without end.
    if constexpr (sizeof...(A) < kMostFormatArgs) {
        // The pack's size is the index of the next entry. It is in range because the pack grows by
        // one from empty and has not yet reached the list's size.
        const FormatArg &a = args[sizeof...(A)];
        if (a.isText)
            callFormatted(f, args, taken..., a.text);
        else
            callFormatted(f, args, taken..., a.number);
    }
}

// Pairs the words after the format with its conversions. Whatever does not fit ends in a
// CommandError here, before the library is called. formatAt is the index of the format among the
// command's words.
std::vector<FormatArg> formatArgs(Call &c, size_t formatAt) {
    std::string error;
    std::vector<bool> textAt = conversions(c.str(formatAt), &error);
    if (!error.empty()) throw CommandError{error};
    // The words behind the format: TQDiagTag with first, tag, "%s %d", abc and 7 has five words
    // and formatAt 2, so 5 - 2 - 1 = 2 are given. The subtraction is unsigned and relies on the
    // format word being there, which c.str above asks for first.
    size_t given = c.args.size() - formatAt - 1;
    // The counts must match exactly. With too few arguments the formatting would read values that
    // were not passed, and the loop below indexes textAt by the number given.
    if (given != textAt.size())
        throw CommandError{format("the format takes %zu arguments and %zu are given", textAt.size(), given)};
    // Checked after the counts agree, so a format with five conversions and five words gets this
    // message instead of a silent return from callFormatted.
    if (given > kMostFormatArgs) throw CommandError{format("at most %zu format arguments", kMostFormatArgs)};
    std::vector<FormatArg> out;
    for (size_t k = 0; k < given; ++k) {
        size_t at = formatAt + 1 + k;
        // A text is taken straight from the word and not through str, so the word null under %s is
        // the text "null" and not a null pointer. A number goes through i32, which gives the range
        // -2147483648 to 2147483647.
        out.push_back(textAt[k] ? FormatArg{true, 0, c.args[at].text.c_str()}
                                : FormatArg{false, c.i32(at), nullptr});
    }
    return out;
}

// TQDiag and TQDiagTag: each conversion of the format gets an argument of the type it reads.
Result diag(Call &c, bool tagged) {
    Library &L = c.tq();
    // The tag, when there is one, stands between the first word and the format and moves it along
    // by one.
    const size_t formatAt = tagged ? 2 : 1;
    const char *fmt = c.str(formatAt);
    // Refused here because conversions takes a null format for one without conversions and reports
    // no error.
    if (!fmt) throw CommandError{"the format may not be null"};
    // The format's arguments are converted first, then the leading numbers, and the library is
    // called last: a bad word anywhere on the line means that no diagnostic is sent.
    std::vector<FormatArg> args = formatArgs(c, formatAt);
    int32_t first = c.i32(0);
    int32_t tag = tagged ? c.i32(1) : 0;
    // The generic parameter pack lets callFormatted try each mix of numbers and texts on the same
    // lambda, and the compiler passes them to the variadic export with their real types.
    auto call = [&](auto... a) {
        if (tagged)
            L.TQDiagTag(first, tag, fmt, a...);
        else
            L.TQDiag(first, fmt, a...);
    };
    // The lambda has a name because callFormatted takes it by reference and hands the same object
    // down its steps.
    callFormatted(call, args);
    return none();
}

// The commands bear the names of the exports but live in this file's unnamed namespace. Here the
// bare name means the command, ::name the library's declaration, and c.tq().name the pointer
// resolved from the loaded file.
Result TQDiag(Call &c) { return diag(c, false); }
Result TQDiagTag(Call &c) { return diag(c, true); }

// Start-up and shut-down

Result InitSessionManager(Call &c) { return code(c.tq().InitSessionManager()); }

// The export gives nothing back, so the command reports none() and counts as done once the call
// returns. The other commands that end in none() work the same way.
Result CloseSessionManager(Call &c) {
    c.tq().CloseSessionManager();
    return none();
}

// Host events

Result TQInstallEventProc(Call &c) {
    // The library receives either the address of the host's procedure or null, which takes an
    // installed one out again; no other procedure can be named from the shell.
    c.tq().TQInstallEventProc(c.proc(0) ? &Host::eventProc : nullptr);
    return none();
}

Result TQDiagTagData(Call &c) {
    // The words are converted in statements of their own because C++ leaves the order in which
    // call arguments are evaluated open. A line with two bad words thus complains about the first
    // of them. Other commands with several numbers do the same.
    int32_t first = c.i32(0), tag = c.i32(1), data = c.i32(2);
    return integer(c.tq().TQDiagTagData(first, tag, data));
}

Result TQGetMostRecentBandwidthMeasurement(Call &c) {
    // The number goes into storage held by the Call, and the command's own result is the error
    // code, so the two are shown apart. The > parameter takes no word from the line.
    return code(c.tq().TQGetMostRecentBandwidthMeasurement(c.i32(0), c.intOut("measurement")));
}

Result TQGetCPUSpeed(Call &c) { return code(c.tq().TQGetCPUSpeed(c.i32(0), c.intOut("speed"))); }

Result TQDisplayAVSetupHelp(Call &c) {
    c.tq().TQDisplayAVSetupHelp(c.i32(0));
    return none();
}

// The player's and the recorder's position reports take the same words.
Result reportPosition(Call &c, decltype(&::TQUpdatePlayPosition) report) {
    // The pointer's type comes from one of the two exports; should the signature of the other one
    // drift away from it, the build fails at the call that passes it.
    int32_t first = c.i32(0), second = c.i32(1), position = c.i32(2);
    report(first, second, position);
    return none();
}

Result TQUpdatePlayPosition(Call &c) { return reportPosition(c, c.tq().TQUpdatePlayPosition); }

Result TQUpdateRecordPosition(Call &c) { return reportPosition(c, c.tq().TQUpdateRecordPosition); }

// Sessions

// Making a session and changing one take the same words.
Result sessionFields(Call &c, decltype(&::TQCreateSession) give) {
    // Five words in the export's own order. A control is a plain unsigned number, and a name given
    // as the bare word null reaches the library as a null pointer, which TQSetSessionParams takes
    // as "leave this field".
    int32_t session = c.i32(0);
    TQWindow player = c.u32(1), recorder = c.u32(2);
    return code(give(session, player, recorder, c.str(3), c.str(4)));
}

Result TQCreateSession(Call &c) { return sessionFields(c, c.tq().TQCreateSession); }

Result TQSetSessionParams(Call &c) { return sessionFields(c, c.tq().TQSetSessionParams); }

Result TQDestroySession(Call &c) { return code(c.tq().TQDestroySession(c.i32(0))); }

// Shown as a session id, so that -1 reads as none and not as a number.
Result TQGetSessionForRemoteUser(Call &c) { return id(c.tq().TQGetSessionForRemoteUser(c.str(0), c.i32(1))); }

// Reported with integer and not outcome, because 0 here is an answer and not a failure with a last
// error. The choice between the two decides how the shell judges and shows a 0, so a new command
// has to pick the one that fits its export.
Result smGetLiveDirExists(Call &c) { return integer(c.tq().smGetLiveDirExists(c.i32(0))); }

Result smSetLiveDirCreated(Call &c) { return integer(c.tq().smSetLiveDirCreated(c.i32(0))); }

// Either user's name, into a buffer as large as the word after it says.
Result userName(Call &c, decltype(&::smGetLocalUserForSession) get) {
    // The length is word 1 although the table lists it third: >buffer takes no word. The same
    // number sizes the buffer and is told to the library, so the two cannot disagree.
    int32_t session = c.i32(0), length = c.i32(1);
    return integer(get(session, c.out("buffer", length), length));
}

Result smGetLocalUserForSession(Call &c) { return userName(c, c.tq().smGetLocalUserForSession); }

Result smGetRemoteUserForSession(Call &c) { return userName(c, c.tq().smGetRemoteUserForSession); }

Result smGetPlayerForSession(Call &c) { return handle(c.tq().smGetPlayerForSession(c.i32(0))); }

Result smGetRecorderForSession(Call &c) { return handle(c.tq().smGetRecorderForSession(c.i32(0))); }

Result smGetSessionForRemoteUser(Call &c) { return id(c.tq().smGetSessionForRemoteUser(c.str(0))); }

Result smGetSessionContainingVideoControl(Call &c) {
    // Takes a control's number, as smGetPlayerForSession and smGetRecorderForSession show it, and
    // leads back to the session.
    return id(c.tq().smGetSessionContainingVideoControl(c.u32(0)));
}

Result smLocalAndRemoteUserAreSame(Call &c) { return integer(c.tq().smLocalAndRemoteUserAreSame(c.i32(0))); }

Result smUpdateRemoteUser(Call &c) { return code(c.tq().smUpdateRemoteUser(c.i32(0), c.str(1))); }

// Folders

Result TQGetMyClipsFolderName(Call &c) {
    // The export is told no buffer size, so out is left at its default of kPathBuffer, the room
    // for a full path. The other folder and name commands without a size word rely on that too.
    return outcome(c.tq().TQGetMyClipsFolderName(c.i32(0), c.out("folder")));
}

Result TQGetMyMovieClipsFolderName(Call &c) {
    return outcome(c.tq().TQGetMyMovieClipsFolderName(c.i32(0), c.out("folder")));
}

Result TQGetKAVOMovieClipFolderName(Call &c) {
    return outcome(c.tq().TQGetKAVOMovieClipFolderName(c.out("folder")));
}

Result TQGetResourceFolderName(Call &c) { return outcome(c.tq().TQGetResourceFolderName(c.out("folder"))); }

Result fsMakeMovieClipFullyQualified(Call &c) {
    // The export has no result of its own; what it made is found in $path.
    c.tq().fsMakeMovieClipFullyQualified(c.str(0), c.str(1), c.out("path"));
    return none();
}

// Listings and file kinds

Result TQGetFirstFileName(Call &c) { return integer(c.tq().TQGetFirstFileName(c.str(0), c.out("name"))); }

// No word says which listing is meant: the library keeps the open listings itself and goes on with
// the innermost. One has to be opened first, and TQHostEndListing closes one that is not read to
// its end.
Result TQGetNextFileName(Call &c) { return integer(c.tq().TQGetNextFileName(c.out("name"))); }

Result TQGetFirstFolder(Call &c) { return integer(c.tq().TQGetFirstFolder(c.str(0), c.out("name"))); }

Result TQGetNextFolder(Call &c) { return integer(c.tq().TQGetNextFolder(c.out("name"))); }

// The host lets the library empty folders inside its work folder only.
Result TQClearOutDirectory(Call &c) {
    const char *folder = c.str(0);
    const std::string &work = c.shell.workspace.folder;
    // Checked before the call, since what the library deletes cannot be brought back. A null
    // folder names nothing to compare and is passed on for the library to answer.
    if (folder && !isInside(folder, work))
        throw CommandError{"the host clears folders inside its work folder " + work + " only, and " +
                           quoted(folder) + " is not one"};
    return outcome(c.tq().TQClearOutDirectory(folder));
}

Result TQIsMovieFile(Call &c) { return integer(c.tq().TQIsMovieFile(c.str(0))); }

Result TQIsPictureFile(Call &c) { return integer(c.tq().TQIsPictureFile(c.str(0))); }

// The page path is a buffer, or null when the second word is null.
Result TQIsTQsessionDir(Call &c) {
    // The number of words is tested first because the second one is optional, and str(1) may be
    // asked for only when it is there.
    bool noPage = c.args.size() > 1 && c.str(1) == nullptr;
    // The buffer is the host's, so a path typed here would have nowhere to go. One word alone asks
    // for the page path, a second word null does without it, and anything else is an error.
    if (c.args.size() > 1 && !noPage) throw CommandError{"the second word may only be null"};
    // With null no buffer is made, so $pagePath is not set by this call.
    return integer(c.tq().TQIsTQsessionDir(c.str(0), noPage ? nullptr : c.out("pagePath")));
}

// Live session folders

Result TQCreateNewFileName(Call &c) { return textOf(c.tq().TQCreateNewFileName(c.i32(0), c.str(1))); }

Result TQCopyFileToLiveDir(Call &c) {
    int32_t session = c.i32(0);
    // The extension is word 2, since >destination takes none, yet it goes last in the call. The
    // bare word null passes a null pointer, which keeps the source's name.
    return outcome(c.tq().TQCopyFileToLiveDir(session, c.str(1), c.out("destination"), c.str(2)));
}

// The folder is a buffer the word fills before the call and the library writes back.
Result TQImportFileToLiveDir(Call &c) {
    // Both sizes are read ahead of the buffers they describe. The words are sessionId 0, owner 1,
    // destinationSize 2, folder 3, folderSize 4 and toMyClips 5, as >destination has no word.
    uint32_t destinationSize = c.u32(2);
    uint32_t folderSize = c.u32(4);
    char *destination = c.out("destination", destinationSize);
    // A folder given as null starts as an empty text, so the library still gets a buffer that it
    // can write the chosen folder into.
    char *folder = c.out("folder", folderSize, c.str(3) ? c.str(3) : "");
    int32_t session = c.i32(0);
    TQWindow owner = c.u32(1);
    return outcome(c.tq().TQImportFileToLiveDir(session, owner, destination, destinationSize, folder,
                                                folderSize, c.i32(5)));
}

Result TQMakeFilenameFullyQualified(Call &c) {
    // One number serves as the size of the buffer and as the limit told to the library. The
    // variant by session id below has no such parameter and uses the default buffer.
    uint32_t size = c.u32(2);
    c.tq().TQMakeFilenameFullyQualified(c.str(0), c.str(1), c.out("path", size), size);
    return none();
}

Result TQMakeFilenameFullyQualifiedBySessionID(Call &c) {
    int32_t session = c.i32(0), localSide = c.i32(1);
    c.tq().TQMakeFilenameFullyQualifiedBySessionID(session, localSide, c.str(2), c.out("path"));
    return none();
}

Result fsGetFirstFileNameInSession(Call &c) {
    int32_t session = c.i32(0), localSide = c.i32(1);
    return integer(c.tq().fsGetFirstFileNameInSession(session, localSide, c.out("name")));
}

Result fsGetNextFileNameInSession(Call &c) {
    // Continues what fsGetFirstFileNameInSession opened; neither the session nor the side is named
    // again.
    return integer(c.tq().fsGetNextFileNameInSession(c.out("name")));
}

// My Clips and themes

Result TQSaveFileToMyClips(Call &c) {
    int32_t session = c.i32(0), remoteSide = c.i32(2);
    c.tq().TQSaveFileToMyClips(session, c.str(1), remoteSide);
    return none();
}

Result TQDeleteFileInMyClips(Call &c) {
    TQWindow owner = c.u32(0);
    int32_t session = c.i32(1);
    // The answer is shown as the plain number that the export returns, unlike the rename below,
    // where 0 stands for a failure with a last error.
    return integer(c.tq().TQDeleteFileInMyClips(owner, session, c.str(2)));
}

Result TQRenameFileInMyClips(Call &c) {
    TQWindow owner = c.u32(0);
    int32_t session = c.i32(1);
    // The new name comes before the old one, as in the export: the words 0 1 b.mov a.mov rename
    // a.mov to b.mov.
    return outcome(c.tq().TQRenameFileInMyClips(owner, session, c.str(2), c.str(3)));
}

Result TQCreateDefaultMovieTheme(Call &c) {
    return outcome(c.tq().TQCreateDefaultMovieTheme(c.i32(0), c.str(1), c.str(2)));
}

Result TQGetDefaultMovieTheme(Call &c) {
    int32_t session = c.i32(0);
    // Made in a statement of its own so that first is added before second; inside one call the
    // compiler could make the two buffers in either order.
    char *first = c.out("first");
    return outcome(c.tq().TQGetDefaultMovieTheme(session, first, c.out("second")));
}

Result TQSetDefaultMovieTheme(Call &c) {
    return outcome(c.tq().TQSetDefaultMovieTheme(c.i32(0), c.str(1), c.str(2)));
}

// Playback and transfers

Result TQAddToMainMovieQueue(Call &c) {
    int32_t session = c.i32(0), local = c.i32(2);
    return code(c.tq().TQAddToMainMovieQueue(session, c.str(1), local));
}

Result TQPlayQueuedMovies(Call &c) {
    c.tq().TQPlayQueuedMovies(c.i32(0));
    return none();
}

Result TQRegisterFile(Call &c) {
    // The numbers are words 2 to 5, behind the two texts, and are converted in the order in which
    // they are typed.
    int32_t total = c.i32(2), silent = c.i32(3), local = c.i32(4), hostValue = c.i32(5);
    return code(c.tq().TQRegisterFile(c.str(0), c.str(1), total, silent, local, hostValue));
}

Result TQFileTransferProgress(Call &c) {
    int32_t progress = c.i32(1), bytes = c.i32(2);
    c.tq().TQFileTransferProgress(c.str(0), progress, bytes);
    return none();
}

Result TQUnregisterFile(Call &c) { return code(c.tq().TQUnregisterFile(c.str(0))); }

// Session archive

Result TQSaveWholeSession(Call &c) {
    // The length is a word of its own and is not measured here. For a transcript kept in a
    // variable, ${#name} gives it.
    int32_t session = c.i32(0), length = c.i32(2);
    return outcome(c.tq().TQSaveWholeSession(session, c.str(1), length));
}

// Configuration

Result InitializeXmlConfigModule(Call &c) { return outcome(c.tq().InitializeXmlConfigModule()); }

// Every cursor the configuration handed out goes with it.
Result ReleaseXmlConfigResources(Call &c) {
    c.tq().ReleaseXmlConfigResources();
    // The set is what cursor() goes by when a word names a cursor. Left filled, it would go on
    // accepting pointers into the configuration that has just been freed.
    c.shell.cursors.clear();
    return none();
}

Result TQGetConfigParam(Call &c) { return textOf(c.tq().TQGetConfigParam(c.str(0), c.str(1))); }

// The start of the walk through the service levels: this cursor is the word for
// TQGetCPULevelIterator, that one's result is the word for TQGetServiceLevelItemIterator, and the
// last cursor reads names and parameters of the items.
Result TQGetBandwidthLevelIterator(Call &c) { return cursorOf(c.tq().TQGetBandwidthLevelIterator()); }

Result TQGetBandwidthLevelName(Call &c) { return textOf(c.tq().TQGetBandwidthLevelName(c.cursor(0))); }

// A bandwidth boundary is a floating-point number, hence real; the CPU boundary below is a whole
// one.
Result TQGetBandwidthLevelBoundary(Call &c) { return real(c.tq().TQGetBandwidthLevelBoundary(c.cursor(0))); }

Result TQGetCPULevelIterator(Call &c) { return cursorOf(c.tq().TQGetCPULevelIterator(c.cursor(0))); }

Result TQGetCPULevelName(Call &c) { return textOf(c.tq().TQGetCPULevelName(c.cursor(0))); }

Result TQGetCPULevelBoundary(Call &c) { return integer(c.tq().TQGetCPULevelBoundary(c.cursor(0))); }

Result TQGetServiceLevelItemIterator(Call &c) {
    return cursorOf(c.tq().TQGetServiceLevelItemIterator(c.cursor(0)));
}

Result TQGetServiceLevelItemName(Call &c) { return textOf(c.tq().TQGetServiceLevelItemName(c.cursor(0))); }

Result TQGetServiceLevelItemParam(Call &c) {
    return textOf(c.tq().TQGetServiceLevelItemParam(c.cursor(0), c.str(1), c.str(2)));
}

// The host extension

// The host's operations: host or null for each procedure of the record.
Result TQHostSetOps(Call &c) {
    // The four words follow the order of the record's procedures and are converted before the
    // record is built, so a bad word leaves the installed operations as they were.
    bool control = c.proc(0), fileDialog = c.proc(1), messageBox = c.proc(2), debugOutput = c.proc(3);
    return code(c.tq().TQHostSetOps(&c.host().ops(control, fileDialog, messageBox, debugOutput)));
}

Result TQHostGetOps(Call &c) {
    TQHostOps ops{};
    // The size is filled in before the call, as it tells the library how large a record it has
    // been given; the braces above set the rest to null.
    ops.size = sizeof ops;
    int32_t r = c.tq().TQHostGetOps(&ops);
    // The fields are read after a success only; otherwise the command shows the code in place of
    // the text.
    if (r != kTQErrorSuccess) return code(r);
    // A procedure pointer converts to bool, so an installed one reads as host. With the message
    // box alone set the text is "control null, fileDialog null, messageBox host, debugOutput
    // null".
    auto side = [](bool set) { return set ? "host" : "null"; };
    std::string text = std::string("control ") + side(ops.control) + ", fileDialog " + side(ops.fileDialog) +
                       ", messageBox " + side(ops.messageBox) + ", debugOutput " + side(ops.debugOutput);
    // The local string ends with this function; the Result carries its text in a std::string of
    // its own.
    return textOf(text.c_str());
}

// The version text alone; the numbers it also gives are the text's.
Result TQHostGetVersion(Call &c) { return textOf(c.tq().TQHostGetVersion(nullptr, nullptr, nullptr)); }

Result TQHostErrorText(Call &c) { return textOf(c.tq().TQHostErrorText(c.i32(0))); }

Result TQHostErrorName(Call &c) { return textOf(c.tq().TQHostErrorName(c.i32(0))); }

Result TQHostGetLastError(Call &c) { return code(c.tq().TQHostGetLastError()); }

Result TQHostEndListing(Call &c) { return code(c.tq().TQHostEndListing()); }

// Read as a signed word and then cast, so -1 can be typed to set all 32 bits.
Result TQHostSetPageOptions(Call &c) { return code(c.tq().TQHostSetPageOptions(uint32_t(c.i32(0)))); }

// Each list as its extensions between commas, "-" for none; more than the library takes are passed on
// for it to refuse.
Result TQHostSetClipKinds(Call &c) {
    // The strings live in words and lists merely points at them, so both have to last until the
    // library has been called.
    std::vector<std::string> words[2];
    std::vector<const char *> lists[2];
    for (int i = 0; i < 2; ++i) {
        std::string text = c.str(i);
        // With ".mp4,.webm" the comma at 4 ends the first word, the second runs from 5 to the end
        // at 10, and start becomes 11, which stops the loop. The <= lets a trailing comma yield an
        // empty last word, and "-" skips the loop and yields none.
        for (size_t start = 0; text != "-" && start <= text.size();) {
            size_t comma = text.find(',', start);
            if (comma == std::string::npos) comma = text.size();
            words[i].push_back(text.substr(start, comma - start));
            start = comma + 1;
        }
        // The pointers are taken after the last push_back, since a growing vector moves its
        // strings and a pointer taken earlier could dangle.
        for (const std::string &w : words[i])
            lists[i].push_back(w.c_str());
        // A null pointer marks the end of the list. For "-" it is the sole entry, so the library
        // gets an empty list and not a null one.
        lists[i].push_back(nullptr);
    }
    // The record starts with its own size, then come the movie and the picture list in the order
    // of the words. It and the lists exist only until this function returns.
    TQClipKinds kinds{sizeof kinds, lists[0].data(), lists[1].data()};
    return code(c.tq().TQHostSetClipKinds(&kinds));
}

} // namespace

// One row per export: its words, its line of help and the function that calls it.
const Command kExportCommands[] = {
    // Start-up and shut-down
    {"InitSessionManager", "", "starts the library: registry, fixed folders, listings, movie queue",
     InitSessionManager},
    {"CloseSessionManager", "", "empties the live folder and releases the registry and the queue",
     CloseSessionManager},

    // Host events
    {"TQInstallEventProc", "proc", "installs the host's event procedure (host) or none (null)",
     TQInstallEventProc},
    {"TQDiag", "first format args...", "sends a formatted diagnostic (event 6)", TQDiag},
    {"TQDiagTag", "first tag format args...", "sends a tagged formatted diagnostic (event 6)", TQDiagTag},
    {"TQDiagTagData", "first tag data", "sends a tag and a data word (event 6); the host's answer",
     TQDiagTagData},
    {"TQGetMostRecentBandwidthMeasurement", "first >measurement", "asks the host for the bandwidth (event 5)",
     TQGetMostRecentBandwidthMeasurement},
    {"TQGetCPUSpeed", "first >speed", "asks the host for the processor speed (event 7)", TQGetCPUSpeed},
    {"TQDisplayAVSetupHelp", "value", "asks the host to show audio/video setup help (event 10)",
     TQDisplayAVSetupHelp},
    {"TQUpdatePlayPosition", "first second position", "reports a play position (event 8)",
     TQUpdatePlayPosition},
    {"TQUpdateRecordPosition", "first second position", "reports a record position (event 9)",
     TQUpdateRecordPosition},

    // Sessions
    {"TQCreateSession", "sessionId player recorder localUser remoteUser", "registers a session",
     TQCreateSession},
    {"TQSetSessionParams", "sessionId player recorder localUser remoteUser",
     "changes what is given (0 or null keeps a field); plays queued movies once both controls exist",
     TQSetSessionParams},
    {"TQDestroySession", "sessionId", "forgets a session", TQDestroySession},
    {"TQGetSessionForRemoteUser", "remoteUser askHost",
     "the session of a remote user, asking the host (event 4)", TQGetSessionForRemoteUser},
    {"smGetLiveDirExists", "sessionId", "1 once the session's live folders are made", smGetLiveDirExists},
    {"smSetLiveDirCreated", "sessionId", "marks the session's live folders as made", smSetLiveDirCreated},
    {"smGetLocalUserForSession", "sessionId >buffer bufferLength", "the local user's name",
     smGetLocalUserForSession},
    {"smGetRemoteUserForSession", "sessionId >buffer bufferLength", "the remote user's name",
     smGetRemoteUserForSession},
    {"smGetPlayerForSession", "sessionId", "the session's player control", smGetPlayerForSession},
    {"smGetRecorderForSession", "sessionId", "the session's recorder control", smGetRecorderForSession},
    {"smGetSessionForRemoteUser", "remoteUser", "the first session with that remote user",
     smGetSessionForRemoteUser},
    {"smGetSessionContainingVideoControl", "control", "the session that a control serves",
     smGetSessionContainingVideoControl},
    {"smLocalAndRemoteUserAreSame", "sessionId", "1 when both names are equal ignoring case",
     smLocalAndRemoteUserAreSame},
    {"smUpdateRemoteUser", "sessionId remoteUser", "renames the remote user", smUpdateRemoteUser},

    // Folders
    {"TQGetMyClipsFolderName", "sessionId >folder", "the local user's My Clips folder (made when missing)",
     TQGetMyClipsFolderName},
    {"TQGetMyMovieClipsFolderName", "sessionId >folder", "the local user's clip-settings folder",
     TQGetMyMovieClipsFolderName},
    {"TQGetKAVOMovieClipFolderName", ">folder", "the house clips folder", TQGetKAVOMovieClipFolderName},
    {"TQGetResourceFolderName", ">folder", "the installed resources folder", TQGetResourceFolderName},
    {"fsMakeMovieClipFullyQualified", "subfolder fileName >path", "the path of a house clip",
     fsMakeMovieClipFullyQualified},

    // Listings and file kinds
    {"TQGetFirstFileName", "folder >name", "opens a listing of the plain files of a folder",
     TQGetFirstFileName},
    {"TQGetNextFileName", ">name", "the next name of the innermost listing", TQGetNextFileName},
    {"TQGetFirstFolder", "folder >name", "opens a listing of the subfolders of a folder", TQGetFirstFolder},
    {"TQGetNextFolder", ">name", "the next name of the innermost listing", TQGetNextFolder},
    {"TQClearOutDirectory", "folder",
     "deletes everything inside a folder; the host allows it inside its work folder only",
     TQClearOutDirectory},
    {"TQIsMovieFile", "name", "1 for .avi and .mov", TQIsMovieFile},
    {"TQIsPictureFile", "name", "1 for .bmp .gif .jpg .jpeg", TQIsPictureFile},
    {"TQIsTQsessionDir", "path [pagePath]",
     "1 for a saved session; the page path is written unless the second word is null", TQIsTQsessionDir},

    // Live session folders
    {"TQCreateNewFileName", "sessionId extension", "a time-stamped path for a new clip", TQCreateNewFileName},
    {"TQCopyFileToLiveDir", "sessionId source >destination extension",
     "copies a file into the local subfolder (extension null keeps its name)", TQCopyFileToLiveDir},
    {"TQImportFileToLiveDir", "sessionId owner >destination destinationSize folder folderSize toMyClips",
     "imports a file picked in the open dialog; folder is read and written back", TQImportFileToLiveDir},
    {"TQMakeFilenameFullyQualified", "remoteUser fileName >path pathSize",
     "the path of an incoming file in the remote subfolder", TQMakeFilenameFullyQualified},
    {"TQMakeFilenameFullyQualifiedBySessionID", "sessionId localSide fileName >path",
     "the path of a file in the local (1) or remote (0) subfolder", TQMakeFilenameFullyQualifiedBySessionID},
    {"fsGetFirstFileNameInSession", "sessionId localSide >name", "opens the listing of a session subfolder",
     fsGetFirstFileNameInSession},
    {"fsGetNextFileNameInSession", ">name", "the next entry of the session listing",
     fsGetNextFileNameInSession},

    // My Clips and themes
    {"TQSaveFileToMyClips", "sessionId clipPath remoteSide", "offers a clip for My Clips (save dialog)",
     TQSaveFileToMyClips},
    {"TQDeleteFileInMyClips", "owner sessionId fileName", "deletes a clip after asking (message box)",
     TQDeleteFileInMyClips},
    {"TQRenameFileInMyClips", "owner sessionId newName oldName", "renames a clip or saved session",
     TQRenameFileInMyClips},
    {"TQCreateDefaultMovieTheme", "sessionId first second", "writes themes.cfg, making its folder",
     TQCreateDefaultMovieTheme},
    {"TQGetDefaultMovieTheme", "sessionId >first >second", "reads themes.cfg", TQGetDefaultMovieTheme},
    {"TQSetDefaultMovieTheme", "sessionId first second", "writes themes.cfg into an existing folder",
     TQSetDefaultMovieTheme},

    // Playback and transfers
    {"TQAddToMainMovieQueue", "sessionId fileName local", "queues a finished file for its control",
     TQAddToMainMovieQueue},
    {"TQPlayQueuedMovies", "sessionId", "hands the session's queued files to its controls",
     TQPlayQueuedMovies},
    {"TQRegisterFile", "remoteUser fileName totalBytes silent local hostValue",
     "registers a transfer (event 1, control message)", TQRegisterFile},
    {"TQFileTransferProgress", "fileName progressValue byteCount", "reports bytes moved (event 2)",
     TQFileTransferProgress},
    {"TQUnregisterFile", "fileName", "ends a transfer (event 3, hand-over or queue)", TQUnregisterFile},

    // Session archive
    {"TQSaveWholeSession", "sessionId transcript transcriptLength",
     "saves the conversation as an archive (save dialog, event 11 per clip link)", TQSaveWholeSession},

    // Configuration
    {"InitializeXmlConfigModule", "", "reads tqconfig.xml", InitializeXmlConfigModule},
    {"ReleaseXmlConfigResources", "", "frees the configuration; every cursor becomes invalid",
     ReleaseXmlConfigResources},
    {"TQGetConfigParam", "blockName parameterName", "a parameter of the CONFIGURATION part",
     TQGetConfigParam},
    {"TQGetBandwidthLevelIterator", "", "the cursor over the bandwidth levels", TQGetBandwidthLevelIterator},
    {"TQGetBandwidthLevelName", "cursor", "the name of the cursor's entry", TQGetBandwidthLevelName},
    {"TQGetBandwidthLevelBoundary", "cursor", "the bandwidth level's boundary", TQGetBandwidthLevelBoundary},
    {"TQGetCPULevelIterator", "cursor", "the cursor over the CPU levels of the current bandwidth level",
     TQGetCPULevelIterator},
    {"TQGetCPULevelName", "cursor", "the name of the cursor's entry", TQGetCPULevelName},
    {"TQGetCPULevelBoundary", "cursor", "the CPU level's boundary", TQGetCPULevelBoundary},
    {"TQGetServiceLevelItemIterator", "cursor", "the cursor over the items of the current CPU level",
     TQGetServiceLevelItemIterator},
    {"TQGetServiceLevelItemName", "cursor", "the name of the cursor's entry", TQGetServiceLevelItemName},
    {"TQGetServiceLevelItemParam", "cursor blockName parameterName", "a parameter of the current item",
     TQGetServiceLevelItemParam},

    // The host extension
    {"TQHostSetOps", "control fileDialog messageBox debugOutput",
     "installs the host's operations: host or null for each", TQHostSetOps},
    {"TQHostGetOps", "", "which operations the host has installed", TQHostGetOps},
    {"TQHostGetVersion", "", "the version of the loaded library", TQHostGetVersion},
    {"TQHostErrorText", "code", "the text of an error code", TQHostErrorText},
    {"TQHostErrorName", "code", "the name of an error code's constant", TQHostErrorName},
    {"TQHostGetLastError", "", "the last error that an export left", TQHostGetLastError},
    {"TQHostEndListing", "", "ends the innermost folder listing before its end", TQHostEndListing},
    {"TQHostSetClipKinds", "movies pictures",
     "adds clip kinds: extensions between commas, - for none (.mp4,.webm .png)", TQHostSetClipKinds},
    {"TQHostSetPageOptions", "options", "asks saved pages for more: 1 shows each clip inline",
     TQHostSetPageOptions},
};
// The header declares the table without its length, so code outside this file needs this count to
// walk it.
const size_t kExportCommandCount = std::size(kExportCommands);

// Every export of the list that the loader resolves has its row: a new export without one fails to build.
#define TQHOST_COUNT(name) +1
// Each name in the two lists expands to +1, so lists of three names in all would give 1 +1 +1 +1 =
// 4 rows. The leading 1 stands for fsMakeMovieClipFullyQualified, which is in neither list and
// which Library also declares by hand. Counts are compared, not names, so a new row still has to
// be matched to its export by eye.
static_assert(std::size(kExportCommands) == 1 TQ_PLAIN_EXPORTS(TQHOST_COUNT) TQ_HOST_EXPORTS(TQHOST_COUNT),
              "one row per export, fsMakeMovieClipFullyQualified included");
#undef TQHOST_COUNT

// Tells the two kinds of command apart by address, with no flag in the row: a pointer from the
// first row up to, but not including, the end of this table is an export. It needs a pointer to
// the row itself, as a copy of a row lies outside the table.
bool isExport(const Command *command) {
    return command >= kExportCommands && command < kExportCommands + kExportCommandCount;
}

} // namespace tqhost
