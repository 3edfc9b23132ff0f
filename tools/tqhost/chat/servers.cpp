// SPDX-License-Identifier: MIT
#include "chat/servers.h"

#include "chat/names.h"
#include "common/text.h"

#include <algorithm>
#include <cctype>

namespace tqhost::chat {

bool isHostName(const std::string &name) {
    std::string n = name;
    // One final dot is dropped. "." alone ends up empty and is refused, so orderServers tests for
    // it before it calls here.
    if (!n.empty() && n.back() == '.') n.pop_back();
    if (n.empty() || n.size() > 253) return false;
    size_t start = 0;
    // The <= lets the empty label after a remaining last dot be seen: "a.." becomes "a.", whose
    // second label is empty, and is refused.
    while (start <= n.size()) {
        size_t end = n.find('.', start);
        if (end == std::string::npos) end = n.size();
        const std::string label = n.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        // isalnum follows the locale; the 0x80 test keeps the letters to ASCII.
        for (char c : label)
            if (!(std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) &&
                c != '-')
                return false;
        start = end + 1;
    }
    return true;
}

ServerOrder orderServers(std::vector<os::ServiceRecord> records,
                         const std::function<uint64_t(uint64_t)> &below) {
    ServerOrder order;
    // The cut comes before the checks, so records that are skipped later count towards the bound.
    if (records.size() > kMostServiceRecords) records.resize(kMostServiceRecords);
    std::vector<os::ServiceRecord> usable;
    size_t dots = 0;
    for (os::ServiceRecord &r : records) {
        if (r.target == ".") {
            ++dots;
        } else if (!isHostName(r.target)) {
            order.skipped.push_back("its target " + quoted(terminalSafe(cutUtf8(r.target, 64)).c_str()) +
                                    " is no host name");
        } else if (r.port == 0 || r.port > 65535) {
            order.skipped.push_back(format("%s has no port", r.target.c_str()));
        } else {
            if (r.target.back() == '.') r.target.pop_back();
            usable.push_back(std::move(r));
        }
    }
    // A "." beside a record that was skipped is not taken as a refusal.
    order.refused = usable.empty() && dots > 0 && order.skipped.empty();
    // Equal priorities keep the answer's order, with the records of weight 0 first, before the draw.
    std::stable_sort(
        usable.begin(), usable.end(), [](const os::ServiceRecord &a, const os::ServiceRecord &b) {
            return a.priority != b.priority ? a.priority < b.priority : (a.weight == 0 && b.weight != 0);
        });
    for (size_t first = 0; first < usable.size();) {
        size_t last = first;
        while (last < usable.size() && usable[last].priority == usable[first].priority)
            ++last;
        std::vector<os::ServiceRecord> group(usable.begin() + long(first), usable.begin() + long(last));
        while (!group.empty()) {
            uint64_t sum = 0;
            for (const os::ServiceRecord &r : group)
                sum += r.weight;
            // The sum is taken again for each draw, as the group shrinks. Weights 0, 1 and 3 sum
            // to 4: a draw of 0 picks the first, 1 the second, 2 to 4 the third.
            const uint64_t draw = below(sum);
            uint64_t running = 0;
            // The last record stands as the choice should `below` return more than the sum.
            size_t chosen = group.size() - 1;
            for (size_t i = 0; i < group.size(); ++i) {
                running += group[i].weight;
                if (running >= draw) {
                    chosen = i;
                    break;
                }
            }
            order.servers.push_back({group[chosen].target, group[chosen].port});
            // Erasing keeps the order of the rest, so records of weight 0 stay in front for the
            // next draw.
            group.erase(group.begin() + long(chosen));
        }
        first = last;
    }
    return order;
}

} // namespace tqhost::chat
