// SPDX-License-Identifier: MIT
// POSIX: link() refuses a name that exists, fsync on the folder makes a name durable, the mode bits say
// who may read a file, and the resolver library answers a service record's question.
#include "chat/chat_os.h"

#include "common/text.h"

#include <arpa/nameser.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tqhost::chat::os {

namespace {

// A stream over a file's descriptor, which it then owns; null with errno set, the descriptor closed,
// when it cannot be made.
std::FILE *streamOf(int fd, const char *mode) {
    std::FILE *f = fdopen(fd, mode);
    if (!f) {
        int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

} // namespace

std::FILE *createNewFile(const std::string &file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return fd < 0 ? nullptr : streamOf(fd, "wb");
}

std::FILE *openToContinue(const std::string &file, int64_t size) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) {
        ::close(fd);
        errno = ESPIPE;
        return nullptr;
    }
    return streamOf(fd, "ab");
}

int publishDurably(const std::string &temp, const std::string &path, const char **step) {
    int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *step = "cannot be opened to be flushed";
        return errno;
    }
    int e = ::fdatasync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (e != 0) {
        *step = "cannot be flushed to the disk";
        return e;
    }
    if (::link(temp.c_str(), path.c_str()) != 0) {
        *step = "cannot take its name";
        return errno;
    }
    ::unlink(temp.c_str());
    const std::string folder = std::filesystem::path(path).parent_path().string();
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    e = dir >= 0 && ::fsync(dir) == 0 ? 0 : errno;
    if (dir >= 0) ::close(dir);
    if (e != 0) {
        ::unlink(path.c_str());
        *step = "cannot make its name durable (the folder cannot be flushed)";
        return e;
    }
    return 0;
}

bool passwordFileIsPrivate(const std::string &path, std::string *error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        *error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "the password file " + path + " is no plain file";
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        *error = format("the password file %s may be read by others (mode %04o): it must be 0600 or 0400",
                        path.c_str(), unsigned(st.st_mode & 0777));
        return false;
    }
    return true;
}

namespace {

volatile sig_atomic_t caught = 0;
int wakeUp[2] = {-1, -1};

void onSignal(int number) {
    caught = number;
    const int saved = errno;
    char byte = 1;
    if (wakeUp[1] >= 0) (void)!::write(wakeUp[1], &byte, 1);
    errno = saved;
}

} // namespace

void catchEndSignals() {
    if (wakeUp[0] < 0 && ::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) wakeUp[0] = wakeUp[1] = -1;
    struct sigaction a {};
    a.sa_handler = &onSignal;
    sigemptyset(&a.sa_mask);
    for (int number : {SIGINT, SIGTERM})
        sigaction(number, &a, nullptr);
    // A write to a connection that the other end cut fails with EPIPE, which libstrophe and libcurl
    // report as a lost connection, instead of ending the process without a word.
    ::signal(SIGPIPE, SIG_IGN);
}

int endSignal() { return caught; }

int wakeFd() { return wakeUp[0]; }

void drainWake() {
    for (char drained[64]; wakeUp[0] >= 0 && ::read(wakeUp[0], drained, sizeof drained) > 0;) {
    }
}

void startWriteBack(std::FILE *file, int64_t offset, int64_t length) {
    ::sync_file_range(::fileno(file), offset, length, SYNC_FILE_RANGE_WRITE);
}

intptr_t openSocket(int family, int type, int protocol) {
    return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

LookUp lookUpService(const std::string &name, size_t limit, std::vector<ServiceRecord> *records,
                     std::string *error) {
    records->clear();
    // The largest answer a resolver hands over (over TCP when it did not fit a datagram).
    std::vector<unsigned char> answer(65535);
    h_errno = 0;
    const int length = ::res_query(name.c_str(), ns_c_in, ns_t_srv, answer.data(), int(answer.size()));
    if (length < 0) {
        if (h_errno == HOST_NOT_FOUND || h_errno == NO_DATA) return LookUp::None;
        *error = h_errno == TRY_AGAIN ? "the resolver has no answer now" : "the resolver refused to answer";
        return LookUp::Failed;
    }
    ns_msg message;
    if (::ns_initparse(answer.data(), std::min(length, int(answer.size())), &message) != 0) {
        *error = "the resolver's answer cannot be read";
        return LookUp::Failed;
    }
    for (int i = 0; i < ns_msg_count(message, ns_s_an) && records->size() < limit; ++i) {
        ns_rr rr;
        if (::ns_parserr(&message, ns_s_an, i, &rr) != 0) break;
        // Priority, weight and port, then the target as a compressed name.
        if (ns_rr_type(rr) != ns_t_srv || ns_rr_class(rr) != ns_c_in || ns_rr_rdlen(rr) < 7) continue;
        const unsigned char *data = ns_rr_rdata(rr);
        char target[NS_MAXDNAME];
        if (::dn_expand(ns_msg_base(message), ns_msg_end(message), data + 6, target, sizeof target) < 0)
            continue;
        ServiceRecord r;
        r.priority = ns_get16(data);
        r.weight = ns_get16(data + 2);
        r.port = ns_get16(data + 4);
        // dn_expand writes the root as the empty name.
        r.target = target[0] ? target : ".";
        records->push_back(std::move(r));
    }
    return records->empty() ? LookUp::None : LookUp::Found;
}

} // namespace tqhost::chat::os
