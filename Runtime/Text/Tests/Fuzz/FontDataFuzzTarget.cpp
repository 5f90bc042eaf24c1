// Fuzz entry point of font files: the bytes are taken as a dynamic font's
// embedded data and, separately, as a file in the device's font folder; each
// way, glyphs are requested at 8 and 64 pixels in the four styles. Hostile
// bytes must give logged errors and empty glyphs only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/Tests/Fuzz/FontFuzzEngine.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TestSupport/FakeSystemFontTables.h"

namespace
{
// ASCII letters and signs, a space, two accented letters and a Chinese character, each a single
// UTF-16 unit.
const char16_t kText[] = u"Ag@ \u0141\u4E2D\u00E9|";
const int32_t kSizes[] = {8, 64};
std::string s_Folder;
FakeSystemFontTables* s_Tables = nullptr;

// Runs at exit. The tables that name the folder go before the folder itself, and an empty name,
// left when no folder could be made, is never passed to the removal.
void RemoveFolder()
{
    delete s_Tables;
    s_Tables = nullptr;
    if (!s_Folder.empty())
        RemoveFileOrTree(s_Folder);
}

bool StartEngine()
{
    FontFuzz::StartEngine();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer. If it
    // fails, s_Folder stays empty and the folder half of each run is skipped.
    std::string pattern = "/tmp/orvel-font-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr)
        s_Folder = pattern;
    s_Tables = new FakeSystemFontTables({s_Folder}, {});
    std::atexit(&RemoveFolder);
    return true;
}

Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Makes eight requests: two sizes in styles 0 to 3, where 1 is bold, 2 italic and 3 has both bits.
// The results are ignored, since a refused request is a normal outcome for broken bytes.
void RequestEverything(Font& font)
{
    const uint16_t* text = reinterpret_cast<const uint16_t*>(kText);
    // The array holds 9 units with its terminator, so the length is 8.
    const int32_t length = static_cast<int32_t>(sizeof(kText) / sizeof(kText[0])) - 1;
    for (int32_t size : kSizes)
        for (int32_t style = 0; style < 4; ++style)
            font.RequestCharacters(text, length, size, style);
}

// Returns the font before it is awakened, so that a caller can still add embedded data. The caller
// awakens it and destroys both font and texture.
Font* NewDynamicFont(const std::vector<std::string>& names, Texture2D* texture)
{
    Font* font = static_cast<Font*>(CreateObjectOfClass(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    font->ResetToDefaults();
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    for (const std::string& name : names)
        font->GetFontNames().push_back(name);
    font->SetTexture(PPtr<Texture>(texture));
    return font;
}

void AsEmbeddedData(const uint8_t* data, size_t size)
{
    Texture2D* texture = NewTexture();
    Font* font = NewDynamicFont({"Arial"}, texture);
    font->GetFontData().assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    font->AwakeAfterLoad(kAwakeFromCode);
    RequestEverything(*font);
    // The font goes before the texture it refers to, and nothing made for this input is left for
    // the next.
    DestroyObjectImmediate(font);
    DestroyObjectImmediate(texture);
}

void AsFolderFont(const uint8_t* data, size_t size)
{
    if (s_Folder.empty())
        return;
    const std::string path = s_Folder + "/Fuzzed.ttf";
    {
        // The inner scope closes the file, so its bytes are on disk before the font map is built.
        // Truncating drops the previous input, which used the same path.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Dropping the old map first makes the build start from this input's file.
    DestroySystemFontMap();
    BuildSystemFontMap();
    std::vector<std::string> names;
    // The names come from the map, as the font has no embedded data and must be found by family.
    // At most four are used; a file that yields no family leaves the list empty.
    for (const auto& entry : *GetSystemFontMap())
        if (names.size() < 4)
            names.push_back(entry.first.family);
    Texture2D* texture = NewTexture();
    Font* font = NewDynamicFont(names, texture);
    font->AwakeAfterLoad(kAwakeFromCode);
    RequestEverything(*font);
    DestroyObjectImmediate(font);
    DestroyObjectImmediate(texture);
    // Otherwise the next input's embedded pass would still see this input's fonts.
    DestroySystemFontMap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static local is initialised on the first call only, so the engine starts once for the
    // whole run.
    static const bool started = StartEngine();
    (void)started;
    AsEmbeddedData(data, size);
    AsFolderFont(data, size);
    return 0;
}
