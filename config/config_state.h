/* SPDX-License-Identifier: MIT */
// What the configuration module keeps: the tree read from tqconfig.xml, once per load.
#pragma once

namespace tq {

struct ConfigRootNode;
struct ConfigState {
    ConfigRootNode *root = nullptr;
    bool loaded = false;
};

// Only config/ writes it.
ConfigState &configState();

} // namespace tq
