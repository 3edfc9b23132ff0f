/* SPDX-License-Identifier: MIT */
// The socket addresses of the system (sockaddr, sockaddr_in, sockaddr_in6, socklen_t, inet_ntop, ntohl):
// Winsock's on Windows, the POSIX headers elsewhere. The one place that tells the two apart.
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif
