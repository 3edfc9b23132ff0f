// SPDX-License-Identifier: MIT
#include "chat/address_guard.h"

#include <cstdint>
#include <cstring>

namespace tqhost::chat {

namespace {

// A block of addresses: base is in host byte order and bits is the prefix length. kind4 shifts by
// 32 - bits, so bits must be from 1 to 32; a shift by 32 would be undefined.
struct Range4 {
    uint32_t base;
    int bits;
    const char *kind;
};

// Every IPv4 range that is not the public internet.
constexpr Range4 kRanges4[] = {
    {0x00000000, 8, "an unspecified address"}, // 0.0.0.0/8: "this network", 0.0.0.0 reaches us
    {0x0A000000, 8, "a private address"},      // 10/8
    {0x64400000, 10, "a private address"},     // 100.64/10, carrier-grade NAT
    {0x7F000000, 8, "a loopback address"},     // 127/8
    {0xA9FE0000, 16, "a link-local address"},  // 169.254/16, cloud metadata among them
    {0xAC100000, 12, "a private address"},     // 172.16/12
    {0xC0000000, 24, "a reserved address"},    // 192.0.0/24, protocol assignments
    {0xC0A80000, 16, "a private address"},     // 192.168/16
    {0xC6120000, 15, "a reserved address"},    // 198.18/15, benchmarking
    {0xE0000000, 4, "a multicast address"},    // 224/4
    {0xF0000000, 4, "a reserved address"},     // 240/4 and the broadcast address
};

std::string kind4(uint32_t a) {
    for (const Range4 &r : kRanges4)
        if ((a >> (32 - r.bits)) == (r.base >> (32 - r.bits))) return r.kind;
    return "";
}

// The last four of the 16 bytes, in network order, as the host-order number that kind4 expects.
uint32_t embedded4(const uint8_t *b) {
    return uint32_t(b[12]) << 24 | uint32_t(b[13]) << 16 | uint32_t(b[14]) << 8 | uint32_t(b[15]);
}

std::string kind6(const uint8_t *b) {
    static const uint8_t kZero[16] = {0};
    static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static const uint8_t kNat64[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
    if (std::memcmp(b, kZero, 16) == 0) return "an unspecified address";
    if (std::memcmp(b, kZero, 15) == 0 && b[15] == 1) return "a loopback address";
    // ::ffff:a.b.c.d reaches a.b.c.d itself; ::a.b.c.d and 64:ff9b::a.b.c.d carry one too.
    if (std::memcmp(b, kMapped, 12) == 0 || std::memcmp(b, kNat64, 12) == 0) return kind4(embedded4(b));
    if (std::memcmp(b, kZero, 12) == 0) {
        std::string k = kind4(embedded4(b));
        return k.empty() ? "a reserved address" : k;
    }
    if (b[0] == 0xff) return "a multicast address";
    // The mask keeps the top two bits of the second byte, making a 10-bit prefix: fe80 to febf
    // here, fec0 to feff on the next line.
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return "a link-local address";
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return "a private address"; // site-local, retired
    if ((b[0] & 0xfe) == 0xfc) return "a private address";                 // unique local, fc00::/7
    // 2002::/16 (6to4) names the IPv4 address of its relay in its next 32 bits.
    if (b[0] == 0x20 && b[1] == 0x02) {
        uint32_t a = uint32_t(b[2]) << 24 | uint32_t(b[3]) << 16 | uint32_t(b[4]) << 8 | uint32_t(b[5]);
        return kind4(a);
    }
    // Only the global unicast block 2000::/3 is the internet.
    if ((b[0] & 0xe0) != 0x20) return "a reserved address";
    return "";
}

} // namespace

// An empty string means the address may be used; otherwise the text names the reason. A null
// pointer, another family or a length too short for its family all give a reason, so whatever
// cannot be judged is refused.
std::string forbiddenAddress(const sockaddr *address, socklen_t length) {
    if (!address) return "no address";
    if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(address);
        // sin_addr is in network byte order, whereas the range table is in host order.
        return kind4(ntohl(in->sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        const auto *in = reinterpret_cast<const sockaddr_in6 *>(address);
        return kind6(in->sin6_addr.s6_addr);
    }
    return "no internet address";
}

// The buffer has room for the longest IPv6 text, so IPv4 fits as well. It starts zeroed, so a
// failed inet_ntop leaves an empty string rather than stray bytes.
std::string addressText(const sockaddr *address, socklen_t length) {
    char text[INET6_ADDRSTRLEN] = {0};
    if (address && address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in)))
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text, sizeof text);
    else if (address && address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6)))
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr, text, sizeof text);
    else
        return "an address of another family";
    return text;
}

} // namespace tqhost::chat
