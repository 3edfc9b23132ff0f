// The host event channel, as the other subsystems use it.
#pragma once

#include "tqsessionmanager.h"

namespace tq {

bool hostEventInstalled();
// The record that serves every event but the position updates.
HostEvent &firstEventRecord();
// Calls the installed procedure with the first record; 0 when none is installed.
int32_t sendFirstEvent();

} // namespace tq
