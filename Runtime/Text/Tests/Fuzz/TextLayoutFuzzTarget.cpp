// Fuzz entry point of text layout, where typed and downloaded strings meet the
// rich-text markup: the first eight bytes choose the settings, the rest is the
// text, laid out once as UTF-16 units by the layout builder and once as UTF-8
// (unchecked bytes, as a script string may hold them) by a script text
// generator, each with a bitmap font and with a dynamic font. Hostile text
// must give quads, logged warnings or nothing, never a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/Tests/Fuzz/FontFuzzEngine.h"
#include "Runtime/Text/TestSupport/BitmapTestFont.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextLayoutBuilder.h"
#include "Runtime/Text/UTF16String.h"

namespace
{
constexpr size_t kSettingBytes = 8;
// Past this the layout builder stops at its own character limit anyway.
constexpr size_t kMaxTextBytes = 4096;
const char* const kDynamicFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Font* s_BitmapFont = nullptr;
Font* s_DynamicFont = nullptr;
// Held here as well: a font names its texture by instance only.
Texture2D* s_GlyphTexture = nullptr;

template<class T>
T* NewObject()
{
    return static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

Font* NewDynamicFont()
{
    std::ifstream file(kDynamicFontFile, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        return nullptr;
    Font* font = NewObject<Font>();
    font->ResetToDefaults();
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->GetFontNames().push_back("Arial");
    font->GetFontData().assign(bytes.begin(), bytes.end());
    s_GlyphTexture = NewObject<Texture2D>();
    font->SetTexture(PPtr<Texture>(s_GlyphTexture));
    font->AwakeAfterLoad(kAwakeFromCode);
    return font;
}

bool StartEngine()
{
    FontFuzz::StartEngine();
    Font* bitmap = NewObject<Font>();
    bitmap->ResetToDefaults();
    s_BitmapFont = &texttest::FillBitmapTestFont(*bitmap);
    s_DynamicFont = NewDynamicFont();
    return true;
}

// The settings bytes, each read the same way by both layouts.
struct FuzzSettings
{
    explicit FuzzSettings(const uint8_t* bytes)
    {
        flags = bytes[0];
        alignment = bytes[1] % 10;
        style = (bytes[1] >> 4) & 3;
        // Up to 95 pixels: larger sizes only rasterise bigger glyphs.
        size = bytes[2] % 96;
        width = static_cast<float>(bytes[3]) * 4.0F;
        height = static_cast<float>(bytes[4]) * 4.0F;
        lineSpacing = static_cast<float>(static_cast<int8_t>(bytes[5])) / 32.0F;
        tabSize = static_cast<int8_t>(bytes[6]) % 16;
        scale = static_cast<float>(bytes[7]) / 64.0F;
    }
    bool Flag(int bit) const { return (flags >> bit) & 1; }

    uint8_t flags;
    int32_t alignment;
    int32_t style;
    int32_t size;
    float width;
    float height;
    float lineSpacing;
    int32_t tabSize;
    float scale;
};

void LayOutUnits(const std::vector<uint16_t>& units, Font& font, const FuzzSettings& fuzz)
{
    TextLayoutBuilder::Settings settings;
    settings.size = fuzz.size;
    settings.extents = Vector2f(fuzz.width, fuzz.Flag(1) ? 3.0e38F : fuzz.height);
    settings.richText = !fuzz.Flag(0);
    settings.style = fuzz.style;
    settings.scaleFactor = fuzz.scale;
    settings.lineSpacing = fuzz.lineSpacing;
    settings.alignment = fuzz.alignment;
    settings.tabSize = fuzz.tabSize;
    settings.pixelCorrect = fuzz.Flag(2);
    settings.overflow = fuzz.Flag(3);
    UTF16String text;
    text.Borrow(units.data(), static_cast<int32_t>(units.size()));
    DynamicArray<UIVertex> vertices;
    TextLayoutBuilder builder;
    builder.Init(text, font, settings, vertices);
    builder.Prepare();
    builder.Run();
    builder.GetTextRect();
}

void Generate(const std::string& utf8, Font& font, const FuzzSettings& fuzz)
{
    TextGenerationRequest request;
    request.font = &font;
    request.fontSize = fuzz.size;
    request.scaleFactor = fuzz.scale;
    request.lineSpacing = fuzz.lineSpacing;
    request.fontStyle = fuzz.style;
    request.richText = !fuzz.Flag(0);
    request.bestFit = fuzz.Flag(4);
    request.bestFitMinSize = fuzz.size / 4;
    request.bestFitMaxSize = fuzz.size;
    request.verticalOverflow = fuzz.Flag(1) ? 1 : 0;
    request.horizontalOverflow = fuzz.Flag(5) ? 1 : 0;
    request.generateOutOfBounds = fuzz.Flag(6);
    request.keepLayingOut = fuzz.Flag(7);
    request.anchor = fuzz.alignment - 1;
    request.extents = Vector2f(fuzz.width, fuzz.height);
    request.pivot = Vector2f(0.5F, 0.5F);
    TextGeneratorData generator;
    generator.Populate(utf8.c_str(), request);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartEngine();
    (void)started;
    if (size < kSettingBytes)
        return 0;
    const FuzzSettings fuzz(data);
    const uint8_t* text = data + kSettingBytes;
    const size_t textBytes = std::min(size - kSettingBytes, kMaxTextBytes);
    std::vector<uint16_t> units(textBytes / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<uint16_t>(text[2 * i] | (text[2 * i + 1] << 8));
    // A string ends at its first zero byte, as the script side hands it over.
    const std::string utf8(reinterpret_cast<const char*>(text), textBytes);
    const std::string terminated = utf8.substr(0, utf8.find('\0'));
    for (Font* font : {s_BitmapFont, s_DynamicFont})
    {
        if (font == nullptr)
            continue;
        LayOutUnits(units, *font, fuzz);
        Generate(terminated, *font, fuzz);
    }
    return 0;
}
