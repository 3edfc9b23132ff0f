// SPDX-License-Identifier: MIT
#include "archive/text_conversion.h"

#include "quenda.h"

#include <cstring>

namespace tq {

namespace {
TextConversion quenda() { return {&quenda_1609, &quenda_1611}; }
} // namespace

TextConversion &textConversion() {
    static TextConversion current = quenda();
    return current;
}

void restoreTextConversion() { textConversion() = quenda(); }

ConvertedText::ConvertedText(const char *text) {
    char *out = nullptr;
    if (!text || textConversion().convert(text, &out, 0) < 0 || !out) {
        // A failed conversion owns nothing, whatever it left in the pointer.
        text_ = nullptr;
        return;
    }
    text_ = out;
    // The length is taken from the text itself, not from the converter's count: nothing is ever read
    // past the terminator.
    length_ = int32_t(std::strlen(out));
}

ConvertedText::~ConvertedText() {
    if (text_) textConversion().release(text_);
}

} // namespace tq
