#include "platform/platform.h"

namespace tq {

namespace {
Platform &table() {
    static Platform current = defaultPlatform();
    return current;
}
} // namespace

Platform &platform() { return table(); }

void restoreDefaultPlatform() { table() = defaultPlatform(); }

} // namespace tq
