#pragma once
#include <cstdint>
#include <map>
#include <string>

struct FT_FaceRec_;
typedef FT_FaceRec_* FontFaceHandle;

// The key of a face: family name (compared byte by byte) and style bits
// (bit 0 bold, bit 1 italic). Ordered by name, then style.
struct FontRef
{
    std::string family;
    int32_t style = 0;

    bool operator<(const FontRef& other) const
    {
        const int order = family.compare(other.family);
        return order != 0 ? order < 0 : style < other.style;
    }
    bool operator==(const FontRef& other) const { return style == other.style && family == other.family; }
};

// The faces one font has opened, by key. A null entry remembers that opening
// the face failed. The font owns the faces and closes them all when it goes.
typedef std::map<FontRef, FontFaceHandle> FontFaceCache;

// Closes every face of the cache and empties it.
void ReleaseFontFaceCache(FontFaceCache& cache);
