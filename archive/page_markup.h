/* SPDX-License-Identifier: MIT */
// What the page keeps of a transcript's markup. The page's policy lets its own images load from any file
// (a page opened from disk can name its own folder in no way that survives a rename or a move), so the
// transcript must be unable to load anything at all: only elements and attributes that format text are
// kept, each tag written anew from what a browser reads of it, and everything else is dropped.
#pragma once

#include "archive/markup.h"
#include "archive/page_output.h"

#include <cstdint>
#include <string_view>

namespace tq {

// What becomes of an element of the transcript.
enum class Kept {
    kElement, // its tags, with the attributes that are kept
    kTags,    // dropped, its tags only: what it holds is read on
    kContent, // dropped with all it holds up to its end tag: text that a browser never shows (script,
              // style, title, frames' and plug-ins' fallbacks)
};
Kept keptElement(std::string_view name);

// The transcript read as the page takes it, token by token (MarkupReader): an element whose content a
// browser never shows is one ignored token from its start tag to the end of its end tag. One left without
// an end tag drops its start tag only, and the text after it is read on.
class TranscriptReader {
  public:
    explicit TranscriptReader(std::string_view text) : reader_(text) {}

    MarkupReader &reader() { return reader_; }
    void rewind() { at_ = 0; }
    // The next token; false at the end of the text.
    bool next(MarkupToken &token);

  private:
    static constexpr size_t kHiddenCount = 7;
    MarkupReader reader_;
    size_t at_ = 0;
    // From where on the text holds no end tag of each such element: each is searched for once.
    size_t noEndFrom_[kHiddenCount] = {std::string_view::npos, std::string_view::npos, std::string_view::npos,
                                       std::string_view::npos, std::string_view::npos, std::string_view::npos,
                                       std::string_view::npos};
};

// The attributes of a tag that are written, each once (a browser takes the first of a name).
class KeptAttributes {
  public:
    // For the element `name`, which keptElement keeps.
    explicit KeptAttributes(std::string_view element);
    // Takes `name` as written already (the HREF of a link that the transcript expansion writes itself).
    void taken(std::string_view name);
    // Writes the attribute, if the element keeps it, with a space before it. An HREF whose target a
    // browser would run as script is written as "#"; false then (the link lost its target).
    bool put(PageOutput &page, const MarkupAttribute &attribute);

  private:
    int index(std::string_view name) const;
    bool anchor_, bare_;
    uint64_t taken_ = 0;
};

// Writes the tag of a kept element anew: "<", its name as written, its kept attributes, ">". false when
// a link lost its target.
bool putKeptTag(PageOutput &page, MarkupReader &reader, const MarkupToken &tag);

// Writes text of the transcript: as it is, but each '<' as "&lt;" (every '<' in a text token opens no
// markup, and must not open any with what the page writes next).
void putTranscriptText(PageOutput &page, std::string_view text);

// Whether a browser would run the target of a link as script: the attribute value as written, with its
// character references decoded as an attribute's are, leading blanks and controls and every tab and line
// end skipped as the URL parser skips them, and a scheme of javascript:, vbscript: or data:.
bool targetRunsScript(std::string_view value);

} // namespace tq
