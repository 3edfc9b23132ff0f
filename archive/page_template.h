// The archive page, written from its template: six placeholders replaced by the session's values and
// the transcript.
#pragma once

#include "archive/transcript.h"

#include <cstdint>
#include <cstdio>

namespace tq {

// Plain-text values of the page, written as UTF-8 with HTML's special characters escaped.
struct PageValues {
    const char *title;
    const char *localName;
    const char *remoteName;
    const char *date;
    const char *time;
};

struct PageTranscript {
    ArchiveSides sides;
    const char *text;
    int32_t length;
};

// Copies `templateFile` into `page`, replacing every placeholder wherever it stands. A value whose
// conversion fails is left out (its placeholder is consumed all the same); a failed transcript expansion
// leaves the page incomplete at that place and the copy goes on. false when the template could not be
// read to its end.
bool writePageFromTemplate(File *templateFile, File *page, const PageValues &values,
                           const PageTranscript &transcript);

} // namespace tq
