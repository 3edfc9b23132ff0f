#include "platform/platform.h"

#include "platform/services.h"

namespace tq {

namespace {
Platform &table() {
    static Platform current = defaultPlatform();
    return current;
}
} // namespace

Platform &platform() { return table(); }

void restoreDefaultPlatform() { table() = defaultPlatform(); }

Platform defaultPlatform() {
    using namespace os;
    Platform p{};
    p.allocate = allocate;
    p.release = release;
    p.moduleFilePath = moduleFilePath;
    p.loadString = loadString;
    p.debugOutput = debugOutput;
    p.documentsFolder = documentsFolder;
    p.pathExists = pathExists;
    p.createDirectory = createDirectory;
    p.removeDirectory = removeDirectory;
    p.deleteFile = deleteFile;
    p.copyFile = copyFile;
    p.moveFile = moveFile;
    p.openFile = openFile;
    p.findFirst = findFirst;
    p.findNext = findNext;
    p.findClose = findClose;
    p.clockMilliseconds = clockMilliseconds;
    p.localTime = localTime;
    p.localeDate = localeDate;
    p.localeTime = localeTime;
    p.formatV = formatV;
    p.fileDialog = fileDialog;
    p.messageBox = messageBox;
    p.sendWindowMessage = sendWindowMessage;
    return p;
}

} // namespace tq
