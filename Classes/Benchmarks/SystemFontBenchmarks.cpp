// Describing one face of a system font: a catalogue lookup against FreeType
// opening the face of a DejaVu file and reading the same four values.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <string>
#include "Classes/Orvel/SystemFontCatalogue.h"
#include "Classes/Orvel/SystemVersionFlags.h"

namespace
{
const char* const kDejaVuFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

void BM_SystemFontFace_CatalogueLookup(benchmark::State& state)
{
    // The version flags are set before the catalogue is created, and both steps stay outside the
    // timed loop.
    InitSystemVersionFlags("9.3");
    CreateSystemFontCatalogue();
    std::string family, style;
    int32_t styleFlags = 0, faceFlags = 0, faceCount = 0;
    bool found = false;
    for (auto _ : state)
    {
        // The return value tells whether the file is known; whether the face was found comes back
        // separately in the last argument and is not checked here.
        if (!LookupSystemFontFace("AvenirNext", family, style, styleFlags, faceFlags, 1, faceCount, found))
            state.SkipWithError("file unknown");
        benchmark::DoNotOptimize(family.data());
        benchmark::DoNotOptimize(style.data());
    }
    DestroySystemFontCatalogue();
}
// Without UseRealTime the name ends at /repeats:5, and the ratio table looks it up in that form.
BENCHMARK(BM_SystemFontFace_CatalogueLookup)->Repetitions(5);

void BM_SystemFontFace_FreeTypeOpen(benchmark::State& state)
{
    // The library is started once, so a pass costs only opening, reading and closing a face.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        state.SkipWithError("FreeType did not start");
        return;
    }
    std::string family, style;
    for (auto _ : state)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, kDejaVuFace, 0, &face) != 0)
        {
            state.SkipWithError("no DejaVu face to open");
            // The face is still null here, so the reads below must not run. Leaving by break still
            // reaches the library's cleanup.
            break;
        }
        // FreeType may leave either name null, and a std::string cannot be assigned from a null
        // pointer.
        family = face->family_name != nullptr ? face->family_name : "";
        style = face->style_name != nullptr ? face->style_name : "";
        benchmark::DoNotOptimize(face->style_flags);
        benchmark::DoNotOptimize(face->face_flags);
        benchmark::DoNotOptimize(face->num_faces);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}
BENCHMARK(BM_SystemFontFace_FreeTypeOpen)->Repetitions(5);
} // namespace
