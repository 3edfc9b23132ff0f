/* SPDX-License-Identifier: MIT */
// The names of the entries of a saved conversation, which the archive writes and which tell a folder
// that holds one: the page (whose template has the same name in the resources folder), the folder of the
// page's images with the images themselves (copied from the same names in the resources folder), the
// extension that the naming dialog gives the archive, and the suffixes that keep two side folders apart.
#pragma once

namespace tq::archive_names {

inline constexpr char kPage[] = "readme.html";
inline constexpr char kImagesFolder[] = "images";
enum Image { kMovieIcon, kPictureIcon, kLogo, kImageCount };
inline constexpr const char *kImages[kImageCount] = {"pictureMenuMovie.gif", "pictureMenuPict.gif",
                                                     "TQLogo.gif"};
inline constexpr char kArchiveExtension[] = "TQsession";
// Formats of a side folder's name from its screen name.
inline constexpr char kLocalSide[] = "%s_local";
inline constexpr char kRemoteSide[] = "%s_remote";

} // namespace tq::archive_names
