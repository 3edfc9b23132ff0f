/* SPDX-License-Identifier: MIT */
/* pages: TQCreateSession TQSetSessionParams TQDestroySession smGetLocalUserForSession
 * smGetRemoteUserForSession smGetPlayerForSession smGetRecorderForSession smLocalAndRemoteUserAreSame
 * smUpdateRemoteUser */
#include <stdio.h>
#include <tqsessionmanager.h>

int main(void) {
    char local[33], remote[33];
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    /* The controls do not exist yet: 0 for both. */
    if (TQCreateSession(7, 0, 0, "ann", "bob") != kTQErrorSuccess) return 1;
    /* They come into being: the movies queued for the session reach them now. */
    TQSetSessionParams(7, 0x101, 0x102, NULL, NULL);
    printf("player %u, recorder %u\n", (unsigned)smGetPlayerForSession(7),
           (unsigned)smGetRecorderForSession(7));
    smUpdateRemoteUser(7, "Bob");
    if (smGetLocalUserForSession(7, local, sizeof local) &&
        smGetRemoteUserForSession(7, remote, sizeof remote))
        printf("%s talks to %s%s\n", local, remote, smLocalAndRemoteUserAreSame(7) ? " (herself)" : "");
    TQDestroySession(7); /* its folders and transfers stay */
    CloseSessionManager();
    return 0;
}
