// Without a window system a control is a number: the host attaches a procedure to it.
#include "support/controls.h"

namespace tqtest {

namespace {
TQWindow nextHandle = 0x7000;
}

TestControl::TestControl(Library &tq) : tq_(tq), handle_(++nextHandle) {
    tq_.TQHostAttachControl(handle_, &ControlRecorder::proc);
}

TestControl::~TestControl() {
    if (tq_.TQHostDetachControl) tq_.TQHostDetachControl(handle_);
}

} // namespace tqtest
