/* SPDX-License-Identifier: MIT */
// The names of the string table's texts, made from the same entries as the table itself
// (resources/strings.def), so that a name and its number cannot drift apart.
#pragma once

namespace tq {

enum StringId : unsigned {
#define TQ_STRING(id, name, text) name = id,
#include "resources/strings.def"
#undef TQ_STRING
};

} // namespace tq
