/* SPDX-License-Identifier: MIT */
/* pages: InitializeXmlConfigModule ReleaseXmlConfigResources TQGetConfigParam TQGetBandwidthLevelIterator
 * TQGetBandwidthLevelName TQGetBandwidthLevelBoundary TQGetCPULevelIterator TQGetCPULevelName
 * TQGetCPULevelBoundary TQGetServiceLevelItemIterator TQGetServiceLevelItemName TQGetServiceLevelItemParam */
#include <stdio.h>
#include <tqsessionmanager.h>

/* The whole service-level table: each iterator is a list cursor that the host steps itself. */
int main(void) {
    if (!InitializeXmlConfigModule()) return 1;
    const char *rate = TQGetConfigParam("video", "rate");
    printf("video rate %s\n", rate ? rate : "(none)");
    for (TQListCursor *b = TQGetBandwidthLevelIterator(); b && b->current;
         b->previous = b->current, b->current = b->current->next) {
        printf("%s up to %g\n", TQGetBandwidthLevelName(b), TQGetBandwidthLevelBoundary(b));
        for (TQListCursor *c = TQGetCPULevelIterator(b); c && c->current;
             c->previous = c->current, c->current = c->current->next) {
            printf(" %s up to %u MHz\n", TQGetCPULevelName(c), (unsigned)TQGetCPULevelBoundary(c));
            for (TQListCursor *i = TQGetServiceLevelItemIterator(c); i && i->current;
                 i->previous = i->current, i->current = i->current->next) {
                const char *value = TQGetServiceLevelItemParam(i, "video", "rate");
                printf("  %s: %s\n", TQGetServiceLevelItemName(i), value ? value : "-");
            }
        }
    }
    ReleaseXmlConfigResources(); /* every text and cursor above is gone */
    return 0;
}
