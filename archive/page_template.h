/* SPDX-License-Identifier: MIT */
// The archive page, written from its template: six placeholders replaced by the session's values and
// the transcript.
#pragma once

#include "archive/page_output.h"
#include "archive/transcript.h"

#include <cstdint>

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

// Copies `templateFile` (opened in binary mode) into `page`, replacing every placeholder wherever it
// stands, with the page's content policy at the start of its head: right after the template's <head>
// tag (and a <meta charset> just after it), or where the head begins when the template has no such tag
// before its markup; always before the first transcript, whose markup goes through what the page keeps
// of it (page_markup.h). A value whose conversion fails is left out (its placeholder is consumed all the
// same). The result is the worst of the transcript's expansions; kExpansionFailed as well when the template
// could not be read to its end. kTQErrorSuccess unless the result is kExpansionFailed; then the code of the
// last expansion when that one failed, else kTQErrorFailure.
int32_t writePageFromTemplate(Expansion &result, PageOutput &page, File *templateFile,
                              const PageValues &values, const PageTranscript &transcript);

} // namespace tq
