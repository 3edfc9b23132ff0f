/* SPDX-License-Identifier: MIT */
// Where a peer's link may make the client connect. A link from a contact names any host; fetched
// blindly, it would let the contact make the client reach into the user's own machine or network (a
// router's page, a service on loopback, a cloud's metadata address). So the address that a connection
// really goes to is checked as the socket is made, after every name look-up, redirects included: a name
// that answers differently on a second look gains nothing.
#pragma once

#include "chat/sockets.h"

#include <string>

namespace tqhost::chat {

// What kind of address this is when a peer's link must not reach it ("a loopback address", "a private
// address", ...), or "" when it is a public internet address. IPv4-mapped, IPv4-compatible and
// NAT64 forms of IPv6 addresses are judged by the IPv4 address they carry.
std::string forbiddenAddress(const sockaddr *address, socklen_t length);

// The address as text, "192.0.2.1" or "2001:db8::1".
std::string addressText(const sockaddr *address, socklen_t length);

} // namespace tqhost::chat
