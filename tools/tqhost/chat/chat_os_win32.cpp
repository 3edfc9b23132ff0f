// SPDX-License-Identifier: MIT
// Windows: CREATE_NEW refuses a name that exists, MoveFileEx without replacing and written through makes
// a name durable, the file's access list says who may read it, and the system's DNS client answers a
// service record's question.
#include "chat/chat_os.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <winsock2.h>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <windns.h>

#include <vector>

namespace tqhost::chat::os {

namespace {

int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

std::string systemMessage(DWORD error) {
    char text[512] = {0};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                             text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.'))
        text[--n] = '\0';
    return n > 0 ? std::string(text, n) : "error " + std::to_string(error);
}

std::string accountName(PSID sid) {
    char name[256], domain[256];
    DWORD nameSize = sizeof name, domainSize = sizeof domain;
    SID_NAME_USE use;
    if (LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        return domain[0] ? std::string(domain) + "\\" + name : std::string(name);
    char *text = nullptr;
    if (ConvertSidToStringSidA(sid, &text)) {
        std::string s = text;
        LocalFree(text);
        return s;
    }
    return "another account";
}

// The SID of the user this process runs as.
std::vector<unsigned char> currentUser() {
    std::vector<unsigned char> buffer;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return buffer;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.resize(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) buffer.clear();
    CloseHandle(token);
    return buffer;
}

bool isSystemAccount(PSID sid) {
    // The system itself and the machine's administrators may read any file of the user anyway; the
    // access lists that Windows gives a user's own files name both.
    for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
        unsigned char buffer[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof buffer;
        if (CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer)) return true;
    }
    return false;
}

} // namespace

namespace {

// A stream over a file's handle, which it then owns; null with errno set, the handle closed, when it
// cannot be made.
std::FILE *streamOf(HANDLE h, int flags, const char *mode) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
        return nullptr;
    }
    std::FILE *f = _fdopen(fd, mode);
    if (!f) {
        int e = errno;
        _close(fd);
        errno = e;
    }
    return f;
}

} // namespace

std::FILE *createNewFile(const std::string &file) {
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    return streamOf(h, _O_WRONLY | _O_BINARY, "wb");
}

std::FILE *openToContinue(const std::string &file, int64_t size) {
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    LARGE_INTEGER length{}, end{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &length) || length.QuadPart != size ||
        !SetFilePointerEx(h, LARGE_INTEGER{}, &end, FILE_END)) {
        CloseHandle(h);
        errno = ESPIPE;
        return nullptr;
    }
    return streamOf(h, _O_WRONLY | _O_BINARY | _O_APPEND, "ab");
}

int publishDurably(const std::string &temp, const std::string &path, const char **step) {
    HANDLE h =
        CreateFileA(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *step = "cannot be opened to be flushed";
        return errnoOf(GetLastError());
    }
    BOOL flushed = FlushFileBuffers(h);
    DWORD error = GetLastError();
    CloseHandle(h);
    if (!flushed) {
        *step = "cannot be flushed to the disk";
        return errnoOf(error);
    }
    // Without MOVEFILE_REPLACE_EXISTING a name that appeared meanwhile is refused; written through, the
    // move is on the disk when the call returns.
    if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        *step = "cannot take its name";
        return errnoOf(GetLastError());
    }
    return 0;
}

bool passwordFileIsPrivate(const std::string &path, std::string *error) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = "cannot read the password file " + path + ": " + systemMessage(GetLastError());
        return false;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        *error = "the password file " + path + " is no plain file";
        return false;
    }
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD status = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                         nullptr, &dacl, nullptr, &descriptor);
    if (status != ERROR_SUCCESS) {
        *error = "cannot read who may read the password file " + path + ": " + systemMessage(status);
        return false;
    }
    std::vector<unsigned char> user = currentUser();
    std::string reader;
    if (!dacl) {
        reader = "everyone (it has no access list)";
    } else if (user.empty()) {
        reader = "an account that cannot be told from this one";
    } else {
        PSID self = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
        const ACCESS_MASK reads = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL | MAXIMUM_ALLOWED;
        for (DWORD i = 0; i < dacl->AceCount && reader.empty(); ++i) {
            ACE_HEADER *ace = nullptr;
            if (!GetAce(dacl, i, reinterpret_cast<void **>(&ace))) continue;
            // Any entry that allows, of whatever kind, counts: one that only denies never opens the file.
            if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE && ace->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
                continue;
            auto *allowed = reinterpret_cast<ACCESS_ALLOWED_ACE *>(ace);
            PSID sid = &allowed->SidStart;
            if ((allowed->Mask & reads) && !EqualSid(sid, self) && !isSystemAccount(sid))
                reader = accountName(sid);
        }
    }
    LocalFree(descriptor);
    if (!reader.empty()) {
        *error = "the password file " + path + " may be read by " + reader +
                 ": its access list must let only its user read it";
        return false;
    }
    return true;
}

namespace {

volatile LONG caught = 0;

BOOL WINAPI onConsoleEvent(DWORD event) {
    // As the POSIX signals: Ctrl-C is SIGINT (2), a break or the console's close SIGTERM (15).
    InterlockedExchange(&caught, event == CTRL_C_EVENT ? 2 : 15);
    return TRUE;
}

} // namespace

void catchEndSignals() { SetConsoleCtrlHandler(&onConsoleEvent, TRUE); }

int endSignal() { return int(InterlockedCompareExchange(&caught, 0, 0)); }

int wakeFd() { return -1; }

void drainWake() {}

// Windows writes the file back on its own; the flush before the move does the rest.
void startWriteBack(std::FILE *, int64_t, int64_t) {}

// A socket made without WSA_FLAG_NO_HANDLE_INHERIT is inherited by every process the client starts.
intptr_t openSocket(int family, int type, int protocol) {
    return intptr_t(
        WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
}

LookUp lookUpService(const std::string &name, size_t limit, std::vector<ServiceRecord> *records,
                     std::string *error) {
    records->clear();
    PDNS_RECORDA result = nullptr;
    const DNS_STATUS status = DnsQuery_A(name.c_str(), DNS_TYPE_SRV, DNS_QUERY_STANDARD, nullptr,
                                         reinterpret_cast<PDNS_RECORD *>(&result), nullptr);
    if (status == DNS_ERROR_RCODE_NAME_ERROR || status == DNS_INFO_NO_RECORDS) return LookUp::None;
    if (status != 0) {
        *error = systemMessage(DWORD(status));
        return LookUp::Failed;
    }
    // The list holds the answer's records and those that came beside them: only the answer's SRV records
    // count.
    for (PDNS_RECORDA r = result; r && records->size() < limit; r = r->pNext) {
        if (r->wType != DNS_TYPE_SRV || r->Flags.S.Section != DnsSectionAnswer) continue;
        ServiceRecord record;
        record.priority = r->Data.SRV.wPriority;
        record.weight = r->Data.SRV.wWeight;
        record.port = r->Data.SRV.wPort;
        record.target = r->Data.SRV.pNameTarget && r->Data.SRV.pNameTarget[0] ? r->Data.SRV.pNameTarget : ".";
        records->push_back(std::move(record));
    }
    DnsRecordListFree(reinterpret_cast<PDNS_RECORD>(result), DnsFreeRecordList);
    return records->empty() ? LookUp::None : LookUp::Found;
}

} // namespace tqhost::chat::os
