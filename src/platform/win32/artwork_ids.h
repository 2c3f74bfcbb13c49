/* Resource ids of the popup's artwork in Nubelo.dll.
 *
 * Each id names an ICON resource (a group) holding one picture at 1, 1.25,
 * 1.5 and 2 times its design size, 32-bit with alpha, drawn by
 * art/make_artwork.cpp at build time. Load it at the size the screen needs,
 * LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, w, h, 0) with w and h
 * the design size scaled by dpi / 96, so that the best image is picked and
 * nothing is stretched from 96 dpi. Scaled sizes are rounded half to even
 * (the component's nearest()), like every twips-to-pixels conversion of the component:
 * the OK face, which is not square, is stored at 45 x 31, 56 x 39, 68 x 46
 * and 90 x 62.
 *
 * artwork.rc holds the resources; the DLL's resource script includes it, or
 * the DLL target calls nubelo_use_artwork() (art/CMakeLists.txt), which adds
 * it with the folder of the generated icons on the resource include path.
 *
 * Plain macros so that the resource compiler can read this file too.
 */
#ifndef NUBELO_ARTWORK_IDS_H
#define NUBELO_ARTWORK_IDS_H

/* The stock pictures of the image list, by key. */
#define NUBELO_ICON_CRITICAL 101    /* "Critical", 48 x 48 */
#define NUBELO_ICON_EXCLAMATION 102 /* "Exclamation", 48 x 48 */
#define NUBELO_ICON_INFORMATION 103 /* "Information", 48 x 48 */
#define NUBELO_ICON_QUESTION 104    /* "Question", 48 x 48 */
#define NUBELO_ICON_GUARDBLOCK 105  /* "GuardBlock", 48 x 48 */
#define NUBELO_ICON_MAIL 106        /* "Mail", 48 x 48 */
#define NUBELO_ICON_RSSFEEDS 107    /* "RSSFeeds", 48 x 48 */
#define NUBELO_ICON_CLOSE 108       /* "Close", 48 x 48 */
#define NUBELO_ICON_CHAT 109        /* "Chat", 16 x 16 */

/* The window's own pictures. */
#define NUBELO_ICON_OK_FACE 120      /* the OK image's face, 45 x 31 */
#define NUBELO_ICON_CLOSE_MARK 121   /* the close image, 16 x 16 */
#define NUBELO_ICON_DEFAULT 122      /* the icon image's default picture, 16 x 16 */
#define NUBELO_ICON_BACKGROUND 123   /* the window's background picture, 16 x 16 */
#define NUBELO_ICON_WINDOW 124       /* the window's icon, 16 x 16 */

#ifndef RC_INVOKED
namespace nubelo::win32 {

struct ArtworkResource {
    const char* key;  // image-list key of a stock picture; nullptr for the others
    int id;
    int width, height;  // design size in pixels at 96 dpi
};

// The image list in its order, then the window's pictures.
inline constexpr ArtworkResource kArtwork[] = {
    {"Critical", NUBELO_ICON_CRITICAL, 48, 48},
    {"Exclamation", NUBELO_ICON_EXCLAMATION, 48, 48},
    {"Information", NUBELO_ICON_INFORMATION, 48, 48},
    {"Question", NUBELO_ICON_QUESTION, 48, 48},
    {"GuardBlock", NUBELO_ICON_GUARDBLOCK, 48, 48},
    {"Mail", NUBELO_ICON_MAIL, 48, 48},
    {"RSSFeeds", NUBELO_ICON_RSSFEEDS, 48, 48},
    {"Close", NUBELO_ICON_CLOSE, 48, 48},
    {"Chat", NUBELO_ICON_CHAT, 16, 16},
    {nullptr, NUBELO_ICON_OK_FACE, 45, 31},
    {nullptr, NUBELO_ICON_CLOSE_MARK, 16, 16},
    {nullptr, NUBELO_ICON_DEFAULT, 16, 16},
    {nullptr, NUBELO_ICON_BACKGROUND, 16, 16},
    {nullptr, NUBELO_ICON_WINDOW, 16, 16},
};

}  // namespace nubelo::win32
#endif

#endif
