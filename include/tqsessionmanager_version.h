/* SPDX-License-Identifier: MIT */
/**
 * @file tqsessionmanager_version.h
 * @brief The version of TQSessionManager these headers belong to, and the one place it is written: the
 * build reads its project version from here. TQHostGetVersion (tqsessionmanager_host.h) gives the version
 * of the library that is loaded.
 */
#ifndef TQSESSIONMANAGER_VERSION_H
#define TQSESSIONMANAGER_VERSION_H

/** @addtogroup tq_host
 * @{ */

/** Major version: changes when the ABI changes incompatibly. */
#define TQ_VERSION_MAJOR 1
/** Minor version: changes when exports are added. */
#define TQ_VERSION_MINOR 0
/** Patch version: changes for fixes only. */
#define TQ_VERSION_PATCH 0
/** The version as text, "major.minor.patch". */
#define TQ_VERSION_STRING "1.0.0"
/** The version as one number, 0xMMmmpp, for comparisons in the preprocessor. */
#define TQ_VERSION_NUMBER ((TQ_VERSION_MAJOR << 16) | (TQ_VERSION_MINOR << 8) | TQ_VERSION_PATCH)

/** @} */

#endif /* TQSESSIONMANAGER_VERSION_H */
