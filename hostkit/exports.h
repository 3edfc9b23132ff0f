/* SPDX-License-Identifier: MIT */
// Every export of the library, for loading it by name as a host does and for checking export tables.
#pragma once

// clang-format off
#define TQ_PLAIN_EXPORTS(X)                                                                                 \
    X(InitSessionManager)                                                                                   \
    X(CloseSessionManager)                                                                                  \
    X(TQInstallEventProc)                                                                                   \
    X(TQDiag)                                                                                               \
    X(TQDiagTag)                                                                                            \
    X(TQDiagTagData)                                                                                        \
    X(TQGetMostRecentBandwidthMeasurement)                                                                  \
    X(TQGetCPUSpeed)                                                                                        \
    X(TQDisplayAVSetupHelp)                                                                                 \
    X(TQUpdatePlayPosition)                                                                                 \
    X(TQUpdateRecordPosition)                                                                               \
    X(TQCreateSession)                                                                                      \
    X(TQSetSessionParams)                                                                                   \
    X(TQDestroySession)                                                                                     \
    X(TQGetSessionForRemoteUser)                                                                            \
    X(smGetLiveDirExists)                                                                                   \
    X(smSetLiveDirCreated)                                                                                  \
    X(smGetLocalUserForSession)                                                                             \
    X(smGetRemoteUserForSession)                                                                            \
    X(smGetPlayerForSession)                                                                                \
    X(smGetRecorderForSession)                                                                              \
    X(smGetSessionForRemoteUser)                                                                            \
    X(smGetSessionContainingVideoControl)                                                                   \
    X(smLocalAndRemoteUserAreSame)                                                                          \
    X(smUpdateRemoteUser)                                                                                   \
    X(TQGetMyClipsFolderName)                                                                               \
    X(TQGetMyMovieClipsFolderName)                                                                          \
    X(TQGetKAVOMovieClipFolderName)                                                                         \
    X(TQGetResourceFolderName)                                                                              \
    X(TQGetFirstFileName)                                                                                   \
    X(TQGetNextFileName)                                                                                    \
    X(TQGetFirstFolder)                                                                                     \
    X(TQGetNextFolder)                                                                                      \
    X(TQClearOutDirectory)                                                                                  \
    X(TQIsMovieFile)                                                                                        \
    X(TQIsPictureFile)                                                                                      \
    X(TQIsTQsessionDir)                                                                                     \
    X(TQCreateNewFileName)                                                                                  \
    X(TQCopyFileToLiveDir)                                                                                  \
    X(TQImportFileToLiveDir)                                                                                \
    X(TQMakeFilenameFullyQualified)                                                                         \
    X(TQMakeFilenameFullyQualifiedBySessionID)                                                              \
    X(fsGetFirstFileNameInSession)                                                                          \
    X(fsGetNextFileNameInSession)                                                                           \
    X(TQSaveFileToMyClips)                                                                                  \
    X(TQDeleteFileInMyClips)                                                                                \
    X(TQRenameFileInMyClips)                                                                                \
    X(TQCreateDefaultMovieTheme)                                                                            \
    X(TQGetDefaultMovieTheme)                                                                               \
    X(TQSetDefaultMovieTheme)                                                                               \
    X(TQAddToMainMovieQueue)                                                                                \
    X(TQPlayQueuedMovies)                                                                                   \
    X(TQRegisterFile)                                                                                       \
    X(TQFileTransferProgress)                                                                               \
    X(TQUnregisterFile)                                                                                     \
    X(TQSaveWholeSession)                                                                                   \
    X(InitializeXmlConfigModule)                                                                            \
    X(ReleaseXmlConfigResources)                                                                            \
    X(TQGetConfigParam)                                                                                     \
    X(TQGetBandwidthLevelIterator)                                                                          \
    X(TQGetBandwidthLevelName)                                                                              \
    X(TQGetBandwidthLevelBoundary)                                                                          \
    X(TQGetCPULevelIterator)                                                                                \
    X(TQGetCPULevelName)                                                                                    \
    X(TQGetCPULevelBoundary)                                                                                \
    X(TQGetServiceLevelItemIterator)                                                                        \
    X(TQGetServiceLevelItemName)                                                                            \
    X(TQGetServiceLevelItemParam)

// The host extension, exported beside them.
#define TQ_HOST_EXPORTS(X)                                                                                  \
    X(TQHostSetOps)                                                                                         \
    X(TQHostGetOps)                                                                                         \
    X(TQHostGetVersion)                                                                                     \
    X(TQHostErrorText)                                                                                      \
    X(TQHostErrorName)                                                                                      \
    X(TQHostGetLastError)                                                                                   \
    X(TQHostEndListing)                                                                                     \
    X(TQHostSetClipKinds)                                                                                   \
    X(TQHostSetPageOptions)

// clang-format on

// The one export with C++ linkage, under its decorated name.
#define TQ_DECORATED_FS_MAKE_MOVIE_CLIP "_Z29fsMakeMovieClipFullyQualifiedPKcS0_Pc"
// The Windows DLL also exports it under the decoration of Microsoft's compiler, which a host built with
// that compiler links against.
#define TQ_MSVC_DECORATED_FS_MAKE_MOVIE_CLIP "?fsMakeMovieClipFullyQualified@@YAXPBD0PAD@Z"
