#include "shell.h"

#include "os.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace tqhost {

namespace {

constexpr size_t kPathBuffer = 260;
constexpr size_t kLargestBuffer = size_t(1) << 20;
constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;

struct CommandError {
    std::string message;
};

std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::vector<std::string> words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

} // namespace

// ------------------------------------------------------------------------------------------------------
// Words of a line
// ------------------------------------------------------------------------------------------------------

bool tokenize(const std::string &line, const std::map<std::string, std::string> &variables,
              std::vector<Token> *tokens, std::string *error) {
    tokens->clear();
    size_t i = 0;
    const size_t n = line.size();
    auto expand = [&](std::string *out) -> bool {
        // At a '$': append the variable's value (or its length) and move past its name.
        ++i;
        if (i < n && line[i] == '$') {
            *out += '$';
            ++i;
            return true;
        }
        bool braces = i < n && line[i] == '{';
        bool length = false;
        if (braces) {
            ++i;
            if (i < n && line[i] == '#') {
                length = true;
                ++i;
            }
        }
        size_t start = i;
        while (i < n && isNameChar(line[i]))
            ++i;
        std::string name = line.substr(start, i - start);
        if (braces) {
            if (i >= n || line[i] != '}') {
                *error = "a ${ without its closing }";
                return false;
            }
            ++i;
        }
        if (name.empty()) {
            *error = "a $ without a variable name (write $$ for a dollar sign)";
            return false;
        }
        auto it = variables.find(name);
        if (it == variables.end()) {
            *error = "unknown variable $" + name;
            return false;
        }
        *out += length ? std::to_string(it->second.size()) : it->second;
        return true;
    };
    while (i < n) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    t.text += line[i + 1];
                    i += 2;
                } else if (d == '\\' && i + 1 < n && line[i + 1] == 'n') {
                    t.text += '\n';
                    i += 2;
                } else if (d == '$') {
                    if (!expand(&t.text)) return false;
                } else {
                    t.text += d;
                    ++i;
                }
            }
            if (!closed) {
                *error = "a quoted word without its closing quote";
                return false;
            }
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') {
                if (line[i] == '$') {
                    if (!expand(&t.text)) return false;
                    t.quoted = true; // a value from a variable is text, even when it reads "null"
                } else {
                    t.text += line[i++];
                }
            }
        }
        tokens->push_back(std::move(t));
    }
    return true;
}

// ------------------------------------------------------------------------------------------------------
// Results and calls
// ------------------------------------------------------------------------------------------------------

struct Shell::Result {
    enum class Kind { None, Code, Int, Id, Handle, Text, Cursor, Real } kind = Kind::None;
    int64_t number = 0;
    std::string text;
    bool isNull = false;
    const void *pointer = nullptr;
    double real = 0;
};

namespace {

using Result = Shell::Result;

Result none() { return {}; }
Result numbered(Result::Kind kind, int64_t v) {
    Result r;
    r.kind = kind;
    r.number = v;
    return r;
}
Result code(int32_t v) { return numbered(Result::Kind::Code, v); }
Result integer(int64_t v) { return numbered(Result::Kind::Int, v); }
Result id(int32_t v) { return numbered(Result::Kind::Id, v); }
Result handle(uint32_t v) { return numbered(Result::Kind::Handle, v); }
Result textOf(const char *p) {
    Result r;
    r.kind = Result::Kind::Text;
    r.isNull = p == nullptr;
    if (p) r.text = p;
    return r;
}
Result cursorOf(const void *p) {
    Result r;
    r.kind = Result::Kind::Cursor;
    r.pointer = p;
    r.isNull = p == nullptr;
    return r;
}
Result real(double v) {
    Result r;
    r.kind = Result::Kind::Real;
    r.real = v;
    return r;
}

} // namespace

struct Shell::Call {
    Shell &shell;
    const Command &command;
    std::vector<Token> args;
    std::vector<std::string> names; // the parameters that take words, in order

    struct Out {
        std::string name;
        std::vector<char> bytes; // size + guard
        size_t size;
    };
    std::deque<Out> outs;
    std::deque<std::pair<std::string, int32_t>> intOuts;

    const Token &at(size_t i) {
        if (i >= args.size()) throw CommandError{"missing argument " + paramName(i)};
        return args[i];
    }
    std::string paramName(size_t i) const {
        return format("%zu", i + 1) + (i < names.size() ? " (" + names[i] + ")" : std::string());
    }
    int64_t number(size_t i, int64_t lowest, int64_t highest) {
        const std::string &s = at(i).text;
        int64_t v = 0;
        const char *begin = s.data();
        const char *end = s.data() + s.size();
        bool negative = begin != end && *begin == '-';
        if (negative) ++begin;
        int base = 10;
        if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
            base = 16;
            begin += 2;
        }
        uint64_t magnitude = 0;
        auto [p, ec] = std::from_chars(begin, end, magnitude, base);
        if (s.empty() || begin == end || ec != std::errc() || p != end)
            throw CommandError{"argument " + paramName(i) + " must be a number, not " + quoted(s.c_str())};
        if (magnitude > uint64_t(INT64_MAX)) magnitude = uint64_t(INT64_MAX);
        v = negative ? -int64_t(magnitude) : int64_t(magnitude);
        if (v < lowest || v > highest)
            throw CommandError{format("argument %s must lie between %lld and %lld, not %s",
                                      paramName(i).c_str(), static_cast<long long>(lowest),
                                      static_cast<long long>(highest), s.c_str())};
        return v;
    }
    int32_t i32(size_t i) { return int32_t(number(i, INT32_MIN, INT32_MAX)); }
    uint32_t u32(size_t i) { return uint32_t(number(i, 0, UINT32_MAX)); }
    // A text argument; the bare word null passes a null pointer.
    const char *str(size_t i) {
        const Token &t = at(i);
        return !t.quoted && t.text == "null" ? nullptr : t.text.c_str();
    }
    // The host's own procedure, or none.
    bool proc(size_t i) {
        const Token &t = at(i);
        if (t.text == "host") return true;
        if (t.text == "null") return false;
        throw CommandError{"argument " + paramName(i) + " must be host (the host's procedure) or null, not " +
                           quoted(t.text.c_str())};
    }
    void *cursor(size_t i) {
        const Token &t = at(i);
        if (t.text == "null") return nullptr;
        char *end = nullptr;
        unsigned long long v = std::strtoull(t.text.c_str(), &end, 16);
        void *p = reinterpret_cast<void *>(uintptr_t(v));
        if (t.text.empty() || *end || !shell.cursors_.count(p))
            throw CommandError{"argument " + paramName(i) +
                               " must be a cursor that the library handed out (" + quoted(t.text.c_str()) +
                               " is none); an iterator call leaves it in $result"};
        return p;
    }
    // An output buffer of `size` characters (at least a path's), watched for writes beyond its end.
    char *out(const std::string &name, int64_t size = int64_t(kPathBuffer), const char *initial = nullptr) {
        size_t n = size > int64_t(kPathBuffer) ? size_t(size) : kPathBuffer;
        if (initial && std::strlen(initial) + 1 > n) n = std::strlen(initial) + 1;
        if (n > kLargestBuffer)
            throw CommandError{format("a buffer of %lld characters is more than the host gives (%zu)",
                                      static_cast<long long>(size), kLargestBuffer)};
        Out o{name, std::vector<char>(n + kGuard, 0), n};
        std::memset(o.bytes.data() + n, kGuardByte, kGuard);
        if (initial) std::memcpy(o.bytes.data(), initial, std::strlen(initial) + 1);
        outs.push_back(std::move(o));
        return outs.back().bytes.data();
    }
    int32_t *intOut(const std::string &name) {
        intOuts.push_back({name, 0});
        return &intOuts.back().second;
    }
};

// ------------------------------------------------------------------------------------------------------
// The commands
// ------------------------------------------------------------------------------------------------------

Shell::Shell(Host &host, const Workspace &workspace) : host_(host), workspace_(workspace) {
    variables["work"] = workspace.folder;
    variables["app"] = workspace.app;
    variables["documents"] = workspace.documents;
    variables["movie"] = (fs::path(workspace.media) / "sample.mov").string();
    variables["picture"] = (fs::path(workspace.media) / "sample.jpg").string();
    variables["sep"] = std::string(1, char(fs::path::preferred_separator));
    addHostCommands();
    addExports();
}

void Shell::add(bool isExport, const char *name, const char *params, const char *summary,
                std::function<Result(Call &)> run) {
    byName_[name] = commands_.size();
    commands_.push_back({name, params, summary, isExport, std::move(run)});
}

const Shell::Command *Shell::find(const std::string &name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &commands_[it->second];
}

std::vector<std::string> Shell::commandNames() const {
    std::vector<std::string> out;
    for (const Command &c : commands_)
        out.push_back(c.name);
    return out;
}

// Each export: its parameters (">name" for what the host provides), a line of help, and the call.
#define TQ_EXPORT(NAME, PARAMS, SUMMARY, ...)                                                                \
    add(true, #NAME, PARAMS, SUMMARY, [this](Call &c) -> Result {                                            \
        Library &L = host_.tq;                                                                               \
        (void)c;                                                                                             \
        __VA_ARGS__                                                                                          \
    })

namespace {

// printf-style arguments for TQDiag and TQDiagTag, checked against the format so that each conversion
// gets the type it reads.
struct FormatArg {
    bool isText;
    int32_t number;
    const char *text;
};

std::vector<bool> conversions(const char *format, std::string *error) {
    std::vector<bool> textAt; // one entry per conversion: true for %s
    for (const char *p = format; p && *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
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

constexpr size_t kMostFormatArgs = 4;

template <typename F, typename... A>
void callFormatted(F &f, const std::vector<FormatArg> &args, A... taken) {
    if (sizeof...(A) == args.size()) {
        f(taken...);
        return;
    }
    if constexpr (sizeof...(A) < kMostFormatArgs) {
        const FormatArg &a = args[sizeof...(A)];
        if (a.isText)
            callFormatted(f, args, taken..., a.text);
        else
            callFormatted(f, args, taken..., a.number);
    }
}

std::vector<FormatArg> formatArgs(Shell::Call &c, size_t formatAt) {
    std::string error;
    std::vector<bool> textAt = conversions(c.str(formatAt), &error);
    if (!error.empty()) throw CommandError{error};
    size_t given = c.args.size() - formatAt - 1;
    if (given != textAt.size())
        throw CommandError{format("the format takes %zu arguments and %zu are given", textAt.size(), given)};
    if (given > kMostFormatArgs) throw CommandError{format("at most %zu format arguments", kMostFormatArgs)};
    std::vector<FormatArg> out;
    for (size_t k = 0; k < given; ++k) {
        size_t at = formatAt + 1 + k;
        out.push_back(textAt[k] ? FormatArg{true, 0, c.args[at].text.c_str()}
                                : FormatArg{false, c.i32(at), nullptr});
    }
    return out;
}

// TQDiag and TQDiagTag: each conversion of the format gets an argument of the type it reads.
Result diag(Shell::Call &c, Library &L, bool tagged) {
    const size_t formatAt = tagged ? 2 : 1;
    const char *fmt = c.str(formatAt);
    if (!fmt) throw CommandError{"the format may not be null"};
    std::vector<FormatArg> args = formatArgs(c, formatAt);
    int32_t first = c.i32(0);
    int32_t tag = tagged ? c.i32(1) : 0;
    auto call = [&](auto... a) {
        if (tagged)
            L.TQDiagTag(first, tag, fmt, a...);
        else
            L.TQDiag(first, fmt, a...);
    };
    callFormatted(call, args);
    return none();
}

} // namespace

void Shell::addExports() {
    // Start-up and shut-down
    TQ_EXPORT(InitSessionManager, "", "starts the library: registry, fixed folders, listings, movie queue",
              return code(L.InitSessionManager()););
    TQ_EXPORT(CloseSessionManager, "", "empties the live folder and releases the registry and the queue",
              L.CloseSessionManager();
              return none(););

    // Host events
    TQ_EXPORT(TQInstallEventProc, "proc", "installs the host's event procedure (host) or none (null)",
              L.TQInstallEventProc(c.proc(0) ? &Host::eventProc : nullptr);
              return none(););
    TQ_EXPORT(TQDiag, "first format args...", "sends a formatted diagnostic (event 6)",
              return diag(c, L, false););
    TQ_EXPORT(TQDiagTag, "first tag format args...", "sends a tagged formatted diagnostic (event 6)",
              return diag(c, L, true););
    TQ_EXPORT(TQDiagTagData, "first tag data", "sends a tag and a data word (event 6); the host's answer",
              return integer(L.TQDiagTagData(c.i32(0), c.i32(1), c.i32(2))););
    TQ_EXPORT(TQGetMostRecentBandwidthMeasurement, "first >measurement",
              "asks the host for the bandwidth (event 5)", int32_t *out = c.intOut("measurement");
              return code(L.TQGetMostRecentBandwidthMeasurement(c.i32(0), out)););
    TQ_EXPORT(TQGetCPUSpeed, "first >speed", "asks the host for the processor speed (event 7)",
              int32_t *out = c.intOut("speed");
              return code(L.TQGetCPUSpeed(c.i32(0), out)););
    TQ_EXPORT(TQDisplayAVSetupHelp, "value", "asks the host to show audio/video setup help (event 10)",
              L.TQDisplayAVSetupHelp(c.i32(0));
              return none(););
    TQ_EXPORT(TQUpdatePlayPosition, "first second position", "reports a play position (event 8)",
              L.TQUpdatePlayPosition(c.i32(0), c.i32(1), c.i32(2));
              return none(););
    TQ_EXPORT(TQUpdateRecordPosition, "first second position", "reports a record position (event 9)",
              L.TQUpdateRecordPosition(c.i32(0), c.i32(1), c.i32(2));
              return none(););

    // Sessions
    TQ_EXPORT(TQCreateSession, "sessionId player recorder localUser remoteUser", "registers a session",
              return code(L.TQCreateSession(c.i32(0), c.u32(1), c.u32(2), c.str(3), c.str(4))););
    TQ_EXPORT(TQSetSessionParams, "sessionId player recorder localUser remoteUser",
              "changes what is given (0 or null keeps a field); plays queued movies once both controls exist",
              return code(L.TQSetSessionParams(c.i32(0), c.u32(1), c.u32(2), c.str(3), c.str(4))););
    TQ_EXPORT(TQDestroySession, "sessionId", "forgets a session", return code(L.TQDestroySession(c.i32(0))););
    TQ_EXPORT(TQGetSessionForRemoteUser, "remoteUser askHost",
              "the session of a remote user, asking the host (event 4)",
              return id(L.TQGetSessionForRemoteUser(c.str(0), c.i32(1))););
    TQ_EXPORT(smGetLiveDirExists, "sessionId", "1 once the session's live folders are made",
              return integer(L.smGetLiveDirExists(c.i32(0))););
    TQ_EXPORT(smSetLiveDirCreated, "sessionId", "marks the session's live folders as made",
              return integer(L.smSetLiveDirCreated(c.i32(0))););
    TQ_EXPORT(smGetLocalUserForSession, "sessionId >buffer bufferLength", "the local user's name",
              int32_t length = c.i32(1);
              return integer(L.smGetLocalUserForSession(c.i32(0), c.out("buffer", length), length)););
    TQ_EXPORT(smGetRemoteUserForSession, "sessionId >buffer bufferLength", "the remote user's name",
              int32_t length = c.i32(1);
              return integer(L.smGetRemoteUserForSession(c.i32(0), c.out("buffer", length), length)););
    TQ_EXPORT(smGetPlayerForSession, "sessionId", "the session's player control",
              return handle(L.smGetPlayerForSession(c.i32(0))););
    TQ_EXPORT(smGetRecorderForSession, "sessionId", "the session's recorder control",
              return handle(L.smGetRecorderForSession(c.i32(0))););
    TQ_EXPORT(smGetSessionForRemoteUser, "remoteUser", "the first session with that remote user",
              return id(L.smGetSessionForRemoteUser(c.str(0))););
    TQ_EXPORT(smGetSessionContainingVideoControl, "control", "the session that a control serves",
              return id(L.smGetSessionContainingVideoControl(c.u32(0))););
    TQ_EXPORT(smLocalAndRemoteUserAreSame, "sessionId", "1 when both names are equal ignoring case",
              return integer(L.smLocalAndRemoteUserAreSame(c.i32(0))););
    TQ_EXPORT(smUpdateRemoteUser, "sessionId remoteUser", "renames the remote user",
              return code(L.smUpdateRemoteUser(c.i32(0), c.str(1))););

    // Folders
    TQ_EXPORT(TQGetMyClipsFolderName, "sessionId >folder",
              "the local user's My Clips folder (made when missing)",
              return integer(L.TQGetMyClipsFolderName(c.i32(0), c.out("folder"))););
    TQ_EXPORT(TQGetMyMovieClipsFolderName, "sessionId >folder", "the local user's clip-settings folder",
              return integer(L.TQGetMyMovieClipsFolderName(c.i32(0), c.out("folder"))););
    TQ_EXPORT(TQGetKAVOMovieClipFolderName, ">folder", "the house clips folder",
              return integer(L.TQGetKAVOMovieClipFolderName(c.out("folder"))););
    TQ_EXPORT(TQGetResourceFolderName, ">folder", "the installed resources folder",
              return integer(L.TQGetResourceFolderName(c.out("folder"))););
    TQ_EXPORT(fsMakeMovieClipFullyQualified, "subfolder fileName >path", "the path of a house clip",
              L.fsMakeMovieClipFullyQualified(c.str(0), c.str(1), c.out("path"));
              return none(););

    // Listings and file kinds
    TQ_EXPORT(TQGetFirstFileName, "folder >name", "opens a listing of the plain files of a folder",
              return integer(L.TQGetFirstFileName(c.str(0), c.out("name"))););
    TQ_EXPORT(TQGetNextFileName, ">name", "the next name of the innermost listing",
              return integer(L.TQGetNextFileName(c.out("name"))););
    TQ_EXPORT(TQGetFirstFolder, "folder >name", "opens a listing of the subfolders of a folder",
              return integer(L.TQGetFirstFolder(c.str(0), c.out("name"))););
    TQ_EXPORT(TQGetNextFolder, ">name", "the next name of the innermost listing",
              return integer(L.TQGetNextFolder(c.out("name"))););
    TQ_EXPORT(
        TQClearOutDirectory, "folder",
        "deletes everything inside a folder; the host allows it inside its work folder only",
        const char *folder = c.str(0);
        if (folder && !isInside(folder, workspace_.folder)) throw CommandError{
            "the host clears folders inside its work folder " + workspace_.folder + " only, and " +
            quoted(folder) + " is not one"};
        return integer(L.TQClearOutDirectory(folder)););
    TQ_EXPORT(TQIsMovieFile, "name", "1 for .avi and .mov", return integer(L.TQIsMovieFile(c.str(0))););
    TQ_EXPORT(TQIsPictureFile, "name", "1 for .bmp .gif .jpg .jpeg",
              return integer(L.TQIsPictureFile(c.str(0))););
    TQ_EXPORT(TQIsTQsessionDir, "path [pagePath]",
              "1 for a saved session; the page path is written unless the second word is null",
              bool noPage = c.args.size() > 1 && c.str(1) == nullptr;
              if (c.args.size() > 1 && !noPage) throw CommandError{"the second word may only be null"};
              return integer(L.TQIsTQsessionDir(c.str(0), noPage ? nullptr : c.out("pagePath"))););

    // Live session folders
    TQ_EXPORT(TQCreateNewFileName, "sessionId extension", "a time-stamped path for a new clip",
              return textOf(L.TQCreateNewFileName(c.i32(0), c.str(1))););
    TQ_EXPORT(TQCopyFileToLiveDir, "sessionId source >destination extension",
              "copies a file into the local subfolder (extension null keeps its name)",
              return integer(L.TQCopyFileToLiveDir(c.i32(0), c.str(1), c.out("destination"), c.str(2))););
    TQ_EXPORT(TQImportFileToLiveDir,
              "sessionId owner >destination destinationSize folder folderSize toMyClips",
              "imports a file picked in the open dialog; folder is read and written back",
              uint32_t destinationSize = c.u32(2);
              uint32_t folderSize = c.u32(4); char *destination = c.out("destination", destinationSize);
              char *folder = c.out("folder", folderSize, c.str(3) ? c.str(3) : "");
              return integer(L.TQImportFileToLiveDir(c.i32(0), c.u32(1), destination, destinationSize, folder,
                                                     folderSize, c.i32(5))););
    TQ_EXPORT(TQMakeFilenameFullyQualified, "remoteUser fileName >path pathSize",
              "the path of an incoming file in the remote subfolder", uint32_t size = c.u32(2);
              L.TQMakeFilenameFullyQualified(c.str(0), c.str(1), c.out("path", size), size); return none(););
    TQ_EXPORT(TQMakeFilenameFullyQualifiedBySessionID, "sessionId localSide fileName >path",
              "the path of a file in the local (1) or remote (0) subfolder",
              L.TQMakeFilenameFullyQualifiedBySessionID(c.i32(0), c.i32(1), c.str(2), c.out("path"));
              return none(););
    TQ_EXPORT(fsGetFirstFileNameInSession, "sessionId localSide >name",
              "opens the listing of a session subfolder",
              return integer(L.fsGetFirstFileNameInSession(c.i32(0), c.i32(1), c.out("name"))););
    TQ_EXPORT(fsGetNextFileNameInSession, ">name", "the next entry of the session listing",
              return integer(L.fsGetNextFileNameInSession(c.out("name"))););

    // My Clips and themes
    TQ_EXPORT(TQSaveFileToMyClips, "sessionId clipPath remoteSide",
              "offers a clip for My Clips (save dialog)", L.TQSaveFileToMyClips(c.i32(0), c.str(1), c.i32(2));
              return none(););
    TQ_EXPORT(TQDeleteFileInMyClips, "owner sessionId fileName", "deletes a clip after asking (message box)",
              return integer(L.TQDeleteFileInMyClips(c.u32(0), c.i32(1), c.str(2))););
    TQ_EXPORT(TQRenameFileInMyClips, "owner sessionId newName oldName", "renames a clip or saved session",
              return integer(L.TQRenameFileInMyClips(c.u32(0), c.i32(1), c.str(2), c.str(3))););
    TQ_EXPORT(TQCreateDefaultMovieTheme, "sessionId first second", "writes themes.cfg, making its folder",
              return integer(L.TQCreateDefaultMovieTheme(c.i32(0), c.str(1), c.str(2))););
    TQ_EXPORT(
        TQGetDefaultMovieTheme, "sessionId >first >second", "reads themes.cfg", char *first = c.out("first");
        char *second = c.out("second"); return integer(L.TQGetDefaultMovieTheme(c.i32(0), first, second)););
    TQ_EXPORT(TQSetDefaultMovieTheme, "sessionId first second", "writes themes.cfg into an existing folder",
              return integer(L.TQSetDefaultMovieTheme(c.i32(0), c.str(1), c.str(2))););

    // Playback and transfers
    TQ_EXPORT(TQAddToMainMovieQueue, "sessionId fileName local", "queues a finished file for its control",
              return code(L.TQAddToMainMovieQueue(c.i32(0), c.str(1), c.i32(2))););
    TQ_EXPORT(TQPlayQueuedMovies, "sessionId", "hands the session's queued files to its controls",
              L.TQPlayQueuedMovies(c.i32(0));
              return none(););
    TQ_EXPORT(TQRegisterFile, "remoteUser fileName totalBytes silent local hostValue",
              "registers a transfer (event 1, control message)",
              return code(L.TQRegisterFile(c.str(0), c.str(1), c.i32(2), c.i32(3), c.i32(4), c.i32(5))););
    TQ_EXPORT(TQFileTransferProgress, "fileName progressValue byteCount", "reports bytes moved (event 2)",
              L.TQFileTransferProgress(c.str(0), c.i32(1), c.i32(2));
              return none(););
    TQ_EXPORT(TQUnregisterFile, "fileName", "ends a transfer (event 3, hand-over or queue)",
              return code(L.TQUnregisterFile(c.str(0))););

    // Session archive
    TQ_EXPORT(TQSaveWholeSession, "sessionId transcript transcriptLength",
              "saves the conversation as an archive (save dialog, event 11 per clip link)",
              return integer(L.TQSaveWholeSession(c.i32(0), c.str(1), c.i32(2))););

    // Configuration
    TQ_EXPORT(InitializeXmlConfigModule, "", "reads tqconfig.xml",
              return integer(L.InitializeXmlConfigModule()););
    TQ_EXPORT(ReleaseXmlConfigResources, "", "frees the configuration; every cursor becomes invalid",
              L.ReleaseXmlConfigResources();
              cursors_.clear(); return none(););
    TQ_EXPORT(TQGetConfigParam, "blockName parameterName", "a parameter of the CONFIGURATION part",
              return textOf(L.TQGetConfigParam(c.str(0), c.str(1))););
    TQ_EXPORT(TQGetBandwidthLevelIterator, "", "the cursor over the bandwidth levels",
              return cursorOf(L.TQGetBandwidthLevelIterator()););
    TQ_EXPORT(TQGetBandwidthLevelName, "cursor", "the name of the cursor's entry",
              return textOf(L.TQGetBandwidthLevelName(static_cast<TQListCursor *>(c.cursor(0)))););
    TQ_EXPORT(TQGetBandwidthLevelBoundary, "cursor", "the bandwidth level's boundary",
              return real(L.TQGetBandwidthLevelBoundary(static_cast<TQListCursor *>(c.cursor(0)))););
    TQ_EXPORT(TQGetCPULevelIterator, "cursor",
              "the cursor over the CPU levels of the current bandwidth level",
              return cursorOf(L.TQGetCPULevelIterator(static_cast<TQListCursor *>(c.cursor(0)))););
    TQ_EXPORT(TQGetCPULevelName, "cursor", "the name of the cursor's entry",
              return textOf(L.TQGetCPULevelName(static_cast<TQListCursor *>(c.cursor(0)))););
    TQ_EXPORT(TQGetCPULevelBoundary, "cursor", "the CPU level's boundary",
              return integer(L.TQGetCPULevelBoundary(static_cast<TQListCursor *>(c.cursor(0)))););
    TQ_EXPORT(TQGetServiceLevelItemIterator, "cursor", "the cursor over the items of the current CPU level",
              return cursorOf(L.TQGetServiceLevelItemIterator(static_cast<TQListCursor *>(c.cursor(0)))););
    TQ_EXPORT(TQGetServiceLevelItemName, "cursor", "the name of the cursor's entry",
              return textOf(L.TQGetServiceLevelItemName(static_cast<TQListCursor *>(c.cursor(0)))););
    TQ_EXPORT(TQGetServiceLevelItemParam, "cursor blockName parameterName", "a parameter of the current item",
              return textOf(L.TQGetServiceLevelItemParam(static_cast<TQListCursor *>(c.cursor(0)), c.str(1),
                                                         c.str(2))););

    // The host extension
    TQ_EXPORT(TQHostSetOps, "control fileDialog messageBox debugOutput",
              "installs the host's operations: host or null for each",
              return code(L.TQHostSetOps(&host_.ops(c.proc(0), c.proc(1), c.proc(2), c.proc(3)))););
    TQ_EXPORT(
        TQHostGetOps, "", "which operations the host has installed", TQHostOps ops{}; ops.size = sizeof ops;
        int32_t r = L.TQHostGetOps(&ops); if (r != kTQErrorSuccess) return code(r);
        auto side = [](bool set) { return set ? "host" : "null"; };
        std::string text = std::string("control ") + side(ops.control) + ", fileDialog " +
                           side(ops.fileDialog) + ", messageBox " + side(ops.messageBox) + ", debugOutput " +
                           side(ops.debugOutput);
        return textOf(text.c_str()););
    TQ_EXPORT(TQHostGetVersion, "", "the version of the loaded library",
              return textOf(L.TQHostGetVersion(nullptr, nullptr, nullptr)););
    TQ_EXPORT(TQHostErrorText, "code", "the text of an error code",
              return textOf(L.TQHostErrorText(c.i32(0))););
}

#undef TQ_EXPORT

void Shell::addHostCommands() {
    add(false, "help", "[command]", "lists the commands, or explains one", [this](Call &c) {
        help(c.args.empty() ? std::string() : c.args[0].text);
        return none();
    });
    add(false, "exports", "", "which exports this library file defines", [this](Call &) {
        const Library &L = host_.tq;
        say(format("  %s defines all %zu exports", L.path.c_str(), L.exportCount()));
        return none();
    });
    add(false, "set", "name value", "sets a variable ($name)", [this](Call &c) {
        const std::string &name = c.at(0).text;
        for (char ch : name)
            if (!isNameChar(ch)) throw CommandError{"a variable name holds letters, digits and _ only"};
        if (name.empty()) throw CommandError{"a variable needs a name"};
        variables[name] = c.at(1).text;
        return none();
    });
    add(false, "calc", "name a op b", "sets $name to a + - * or / b (whole numbers)", [this](Call &c) {
        int64_t a = c.number(1, INT64_MIN, INT64_MAX);
        int64_t b = c.number(3, INT64_MIN, INT64_MAX);
        const std::string &op = c.at(2).text;
        int64_t v = 0;
        bool overflow = false;
        if (op == "+")
            overflow = __builtin_add_overflow(a, b, &v);
        else if (op == "-")
            overflow = __builtin_sub_overflow(a, b, &v);
        else if (op == "*")
            overflow = __builtin_mul_overflow(a, b, &v);
        else if (op == "/" && b != 0)
            v = a / b;
        else
            throw CommandError{"calc takes + - * or / (and no division by 0), not " + quoted(op.c_str())};
        if (overflow) throw CommandError{"the result does not fit in 64 bits"};
        variables[c.at(0).text] = std::to_string(v);
        return none();
    });
    add(false, "echo", "text...", "prints its words", [](Call &c) {
        std::string line;
        for (const Token &t : c.args)
            line += (line.empty() ? "" : " ") + t.text;
        say("  " + line);
        return none();
    });
    add(false, "expect", "[actual] expected",
        "fails unless the last result (or actual) is expected; a code matches its number or its name",
        [this](Call &c) {
            if (c.args.empty() || c.args.size() > 2) throw CommandError{"expect takes one or two words"};
            std::string actual;
            if (c.args.size() == 2) {
                actual = c.args[0].text;
            } else {
                if (!haveResult_) throw CommandError{"there is no result to check yet"};
                actual = lastResult_;
            }
            const std::string &expected = c.args.back().text;
            bool match = actual == expected;
            // A code result reads "6 kTQErrorNullPointer": either word matches.
            if (!match && c.args.size() == 1) {
                std::vector<std::string> parts = words(actual);
                for (const std::string &p : parts)
                    match = match || p == expected;
            }
            if (!match)
                throw CommandError{"expected " + quoted(expected.c_str()) + ", got " +
                                   quoted(actual.c_str())};
            say("  ok");
            return none();
        });
    add(false, "answer", "dialog|box answer",
        "queues an answer: dialog PATH, dialog proposed, dialog cancel; box ok, box cancel, box N",
        [this](Call &c) {
            const std::string &what = c.at(0).text;
            const std::string &value = c.at(1).text;
            if (what == "dialog") {
                Host::DialogAnswer a;
                if (value == "cancel" && !c.at(1).quoted)
                    a.cancel = true;
                else if (value == "proposed" && !c.at(1).quoted)
                    a.proposed = true;
                else
                    a.path = value;
                host_.dialogAnswers.push_back(a);
            } else if (what == "box") {
                int32_t n = value == "ok" ? TQ_IDOK : value == "cancel" ? TQ_IDCANCEL : c.i32(1);
                host_.boxAnswers.push_back(n);
            } else {
                throw CommandError{"answer dialog ... or answer box ..., not answer " + what};
            }
            return none();
        });
    add(false, "host", "what value...",
        "sets the host's answers: bandwidth N, cpu N, diag N, session USER ID (event 4), link LINK PATH SIDE "
        "(event 11)",
        [this](Call &c) {
            const std::string &what = c.at(0).text;
            auto expectWords = [&](size_t n) {
                if (c.args.size() != n)
                    throw CommandError{format("host %s takes %zu words", what.c_str(), n - 1)};
            };
            if (what == "bandwidth") {
                expectWords(2);
                host_.bandwidth = c.i32(1);
            } else if (what == "cpu") {
                expectWords(2);
                host_.cpuSpeed = c.i32(1);
            } else if (what == "diag") {
                expectWords(2);
                host_.diagResult = c.i32(1);
            } else if (what == "session") {
                expectWords(3);
                host_.sessionAnswers[c.at(1).text] = c.i32(2);
            } else if (what == "link") {
                expectWords(4);
                host_.links[c.at(1).text] = {c.at(2).text, c.i32(3)};
            } else {
                throw CommandError{"host takes bandwidth, cpu, diag, session or link, not " +
                                   quoted(what.c_str())};
            }
            return none();
        });
    add(false, "control", "name [answer N] [nocontext]",
        "makes a video control and sets $name to its handle; answer N makes it refuse starting transfers",
        [this](Call &c) {
            const std::string &name = c.at(0).text;
            if (name.empty() ||
                name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                    std::string::npos)
                throw CommandError{"a control's name holds letters, digits and _ only (it becomes $name)"};
            intptr_t answer = 0;
            bool giveContext = true;
            for (size_t i = 1; i < c.args.size(); ++i) {
                if (c.args[i].text == "answer" && i + 1 < c.args.size()) {
                    answer = c.i32(++i);
                } else if (c.args[i].text == "nocontext") {
                    giveContext = false;
                } else {
                    throw CommandError{"control NAME takes answer N and nocontext, not " +
                                       quoted(c.args[i].text.c_str())};
                }
            }
            Host::Control *existing = host_.findControl(name);
            uint32_t h = existing ? existing->handle : 0;
            if (!existing) {
                std::string error;
                h = host_.createControl(name, &error);
                if (!h) throw CommandError{error};
                existing = host_.findControl(h);
            }
            existing->answer = answer;
            existing->giveContext = giveContext;
            variables[name] = std::to_string(h);
            say(format("  $%s = %u (%s)", name.c_str(), h,
                       existing->window ? "a window" : "an attached procedure"));
            return none();
        });
    add(false, "step", "cursor", "moves a cursor to its next entry through its layout, as the list does",
        [this](Call &c) {
            auto *cursor = static_cast<TQListCursor *>(c.cursor(0));
            if (!cursor) throw CommandError{"step needs a cursor, not null"};
            if (!cursor->current) {
                say("  the cursor is at its end");
                return integer(0);
            }
            cursor->previous = cursor->current;
            cursor->current = cursor->current->next;
            say(cursor->current ? "  the cursor stands on its next entry" : "  the cursor is now at its end");
            return integer(cursor->current ? 1 : 0);
        });
    add(false, "write", "path text", "writes a file (inside the work folder)", [this](Call &c) {
        const std::string &path = c.at(0).text;
        if (!isInside(path, workspace_.folder))
            throw CommandError{"the host writes files inside its work folder " + workspace_.folder + " only"};
        std::ofstream f(fs::path(path), std::ios::binary);
        f << c.at(1).text;
        if (!f) throw CommandError{"cannot write " + quoted(path.c_str())};
        return none();
    });
    add(false, "copy", "from to",
        "copies a file, as a recording or a download would (to inside the work folder)", [this](Call &c) {
            const std::string &to = c.at(1).text;
            if (!isInside(to, workspace_.folder))
                throw CommandError{"the host writes files inside its work folder " + workspace_.folder +
                                   " only"};
            std::error_code ec;
            fs::copy_file(fs::path(c.at(0).text), fs::path(to), fs::copy_options::overwrite_existing, ec);
            if (ec) throw CommandError{"cannot copy " + quoted(c.at(0).text.c_str()) + ": " + ec.message()};
            return none();
        });
    add(false, "size", "path", "the size of a file in bytes", [](Call &c) {
        std::error_code ec;
        auto n = fs::file_size(fs::path(c.at(0).text), ec);
        if (ec) throw CommandError{"no size for " + quoted(c.at(0).text.c_str()) + ": " + ec.message()};
        return integer(int64_t(n));
    });
    add(false, "read", "name path", "reads a file into a variable", [this](Call &c) {
        std::ifstream f(fs::path(c.at(1).text), std::ios::binary);
        if (!f) throw CommandError{"cannot read " + quoted(c.at(1).text.c_str())};
        std::stringstream s;
        s << f.rdbuf();
        variables[c.at(0).text] = s.str();
        return integer(int64_t(s.str().size()));
    });
    add(false, "tree", "folder", "prints a folder and everything in it", [](Call &c) {
        std::error_code ec;
        fs::path root = fs::path(c.at(0).text);
        if (!fs::is_directory(root, ec))
            throw CommandError{quoted(c.at(0).text.c_str()) + " is not a folder"};
        say("  " + root.string());
        for (const std::string &l : treeLines(root.string()))
            say("    " + l);
        return none();
    });
    add(false, "sleep", "milliseconds", "waits, so that transfer rates have time to show", [](Call &c) {
        int32_t ms = int32_t(c.number(0, 0, 60000));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return none();
    });
    add(false, "quit", "", "leaves the shell", [this](Call &) {
        quit_ = true;
        return none();
    });
}

// ------------------------------------------------------------------------------------------------------
// Running a line
// ------------------------------------------------------------------------------------------------------

void Shell::help(const std::string &name) {
    if (!name.empty()) {
        const Command *c = find(name);
        if (!c) {
            say("  no command " + quoted(name.c_str()));
            return;
        }
        say("  " + c->name + (c->params.empty() ? "" : " " + c->params));
        say("    " + c->summary);
        if (c->isExport && c->params.find('>') != std::string::npos)
            say("    words with > are buffers the host provides; their contents become $name after the call");
        return;
    }
    say("  Host commands:");
    for (const Command &c : commands_)
        if (!c.isExport) say("    " + c.name + (c.params.empty() ? "" : " " + c.params) + "  - " + c.summary);
    say("  Exports (call them by name; null passes a null pointer, host the host's procedure):");
    for (const Command &c : commands_) {
        if (!c.isExport) continue;
        std::string params;
        for (const std::string &w : words(c.params))
            if (w[0] != '>') params += " " + w;
        say("    " + c.name + params);
    }
    say("  Variables: $work $app $documents $movie $picture $sep, $result after each call, and each output "
        "by its "
        "name; ${#name} is a length");
}

void Shell::printResult(const Command &command, const Result &r, Call &call) {
    std::string shown;
    switch (r.kind) {
    case Result::Kind::None:
        shown.clear();
        break;
    case Result::Kind::Code:
        shown = codeText(int32_t(r.number));
        break;
    case Result::Kind::Int:
        shown = std::to_string(r.number);
        break;
    case Result::Kind::Id:
        shown = std::to_string(r.number);
        break;
    case Result::Kind::Handle:
        shown = std::to_string(r.number);
        break;
    case Result::Kind::Text:
        shown = r.isNull ? "null" : r.text;
        break;
    case Result::Kind::Cursor:
        shown = r.isNull ? "null" : format("%p", r.pointer);
        if (!r.isNull) cursors_.insert(r.pointer);
        break;
    case Result::Kind::Real:
        shown = format("%.17g", r.real);
        break;
    }
    if (r.kind != Result::Kind::None) {
        std::string note;
        if (r.kind == Result::Kind::Id && r.number < 0) note = " (none)";
        if (r.kind == Result::Kind::Code && r.number != 0 && host_.tq.TQHostErrorText)
            note = std::string(" (") + host_.tq.TQHostErrorText(int32_t(r.number)) + ")";
        if (r.kind == Result::Kind::Handle) {
            const Host::Control *control = host_.findControl(uint32_t(r.number));
            note = !r.number ? " (no control)"
                   : control ? " (" + control->name + ")"
                             : " (not a control of this host)";
        }
        say("  = " + (r.kind == Result::Kind::Text && !r.isNull ? quoted(r.text.c_str()) : shown) + note);
        lastResult_ = shown;
        haveResult_ = true;
        variables["result"] = shown;
    } else if (command.isExport) {
        say("  (no result)");
    }
    bool overflow = false;
    for (auto &o : call.outs) {
        std::string value(o.bytes.data(), strnlen(o.bytes.data(), o.size));
        say("  " + o.name + " = " + quoted(value.c_str()));
        variables[o.name] = value;
        for (size_t k = 0; k < kGuard; ++k)
            if (static_cast<unsigned char>(o.bytes[o.size + k]) != kGuardByte) overflow = true;
        if (overflow) {
            throw CommandError{
                format("the library wrote beyond the %zu characters of %s", o.size, o.name.c_str())};
        }
    }
    for (auto &[name, value] : call.intOuts) {
        say(format("  %s = %d", name.c_str(), value));
        variables[name] = std::to_string(value);
    }
}

bool Shell::execute(const std::string &line) {
    std::vector<Token> tokens;
    std::string error;
    if (!tokenize(line, variables, &tokens, &error)) {
        say("  error: " + error);
        return false;
    }
    if (tokens.empty()) return true;
    const std::string name = tokens[0].text;
    const Command *command = find(name);
    if (!command) {
        std::string hint;
        for (const Command &c : commands_)
            if (lower(c.name) == lower(name)) hint = "; did you mean " + c.name + "?";
        if (hint.empty()) {
            std::vector<std::string> like;
            for (const Command &c : commands_)
                if (name.size() >= 3 && lower(c.name).find(lower(name)) != std::string::npos)
                    like.push_back(c.name);
            if (!like.empty() && like.size() <= 6) {
                hint = "; commands like it:";
                for (const std::string &l : like)
                    hint += " " + l;
            }
        }
        say("  error: unknown command " + quoted(name.c_str()) + hint + " (help lists them)");
        return false;
    }
    Call call{*this, *command, std::vector<Token>(tokens.begin() + 1, tokens.end()), {}, {}, {}};
    size_t required = 0;
    size_t optional = 0;
    bool more = false;
    bool inGroup = false; // an optional group, "[answer N]", may hold several words
    for (std::string w : words(command->params)) {
        if (w[0] == '>') continue;
        if (w.size() > 3 && w.compare(w.size() - 3, 3, "...") == 0) {
            more = true;
            call.names.push_back(w.substr(0, w.size() - 3));
            continue;
        }
        bool opens = w[0] == '[';
        bool closes = w.back() == ']';
        if (opens) w.erase(0, 1);
        if (closes) w.pop_back();
        if (opens || inGroup)
            ++optional;
        else
            ++required;
        inGroup = (opens || inGroup) && !closes;
        call.names.push_back(w);
    }
    size_t given = call.args.size();
    if (given < required || (!more && given > required + optional)) {
        say(format("  error: %s takes %s%zu word%s, and %zu %s given: %s %s", name.c_str(),
                   more       ? "at least "
                   : optional ? "up to "
                              : "",
                   more ? required : required + optional,
                   (more ? required : required + optional) == 1 ? "" : "s", given, given == 1 ? "is" : "are",
                   name.c_str(), command->params.c_str()));
        return false;
    }
    try {
        Result r = command->run(call);
        printResult(*command, r, call);
    } catch (const CommandError &e) {
        say("  error: " + name + ": " + e.message);
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------------------------------------
// Interactive and scripted
// ------------------------------------------------------------------------------------------------------

int runInteractive(Shell &shell, Host &host) {
    host.askAtTerminal = true;
    os::setCompletionWords(shell.commandNames());
    say("tqhost: type help for the commands, quit to leave; dialogs and boxes are answered here");
    int failures = 0;
    std::string line;
    while (!shell.quitRequested()) {
        terminal().beforeInput();
        if (!os::readLine("tqhost> ", &line)) {
            say("");
            break;
        }
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        os::addHistory(line);
        if (!shell.execute(line)) ++failures;
    }
    host.askAtTerminal = false;
    return failures ? 1 : 0;
}

int runScript(Shell &shell, const std::string &name, std::istream &in) {
    int failures = 0;
    int commands = 0;
    std::vector<std::string> messages;
    std::string line;
    for (int number = 1; !shell.quitRequested() && std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        ++commands;
        say("> " + line.substr(start));
        if (!shell.execute(line)) {
            ++failures;
            messages.push_back(
                format("%s:%d: the command failed: %s", name.c_str(), number, line.substr(start).c_str()));
        }
    }
    for (const std::string &m : messages)
        say("tqhost: " + m);
    say(format("tqhost: %d command%s run, %d failed", commands, commands == 1 ? "" : "s", failures));
    return failures ? 1 : 0;
}

} // namespace tqhost
