// SPDX-License-Identifier: MIT
// Without a window system a control is a number, which the host's control procedure knows.
#include "support/controls.h"

namespace tqtest {

namespace {
TQWindow nextHandle = 0x7000;
}

TestControl::TestControl(Library &tq) : tq_(tq), handle_(++nextHandle) {
    ControlRecorder::attach(tq_, handle_);
}

TestControl::~TestControl() { ControlRecorder::detach(handle_); }

} // namespace tqtest
