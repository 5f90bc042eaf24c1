#pragma once
// A bitmap font whose metrics are easy to reason about, and a few helpers
// for laying text out with it. Every printable ASCII character advances 10
// pixels and draws an 8 x 10 quad from the top of the line; 'W' advances 20,
// 'i' 5 and the space 2.5 (never rounded); the carriage return (13) has a glyph of its own.
// Line spacing 16 at the font's size 16, ascent 12.
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TimeSource.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutBuilder.h"
#include "Runtime/Text/TextLayoutCache.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/UTF16String.h"

namespace texttest
{
constexpr float kLineHeight = 16.0F;
constexpr float kAscent = 12.0F;

inline std::vector<uint16_t> Units(const std::string& ascii)
{
    return std::vector<uint16_t>(ascii.begin(), ascii.end());
}

inline float AdvanceOf(char c)
{
    switch (c)
    {
        case 'W': return 20.0F;
        case 'i': return 5.0F;
        case ' ': return 2.5F;
        default: return 10.0F;
    }
}

// The frame counter of the text cache, moved by hand.
class ManualClock : public TimeSource
{
public:
    double GetCurTime() const override { return 0.0; }
    int32_t GetFrameCount() const override { return frame; }
    int32_t frame = 0;
};

class TextLayoutTest : public fonttest::FontTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        FontTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        FontTest::SetUp();
        SetTimeSource(&m_Clock);
    }
    void TearDown() override
    {
        TextLayoutCache::Clear();
        RemoveTimeSource(&m_Clock);
        FontTest::TearDown();
    }

    // The text as a borrowed UTF-16 record; `m_Units` keeps the characters.
    const UTF16String& Text(const std::string& ascii)
    {
        m_Units.push_back(Units(ascii));
        m_Texts.emplace_back(new UTF16String());
        m_Texts.back()->Borrow(m_Units.back().data(), static_cast<int32_t>(m_Units.back().size()));
        return *m_Texts.back();
    }

    Font& NewBitmapFont() { return FillBitmapFont(NewFont()); }

    static Font& FillBitmapFont(Font& font)
    {
        font.SetFontSize(16);
        font.SetLineSpacing(kLineHeight);
        font.SetAscent(kAscent);
        font.SetKerning(1.0F);
        Font::CharacterInfos& records = font.GetCharacterRects();
        records.resize(128);
        for (int code = 0; code < 128; ++code)
        {
            CharacterInfo& record = records[static_cast<size_t>(code)];
            record.index = code;
            const bool drawn = code >= 32 || code == 13;
            record.width = drawn ? AdvanceOf(static_cast<char>(code)) : 0.0F;
            record.vert = drawn && code != ' ' ? Rectf(0.0F, 0.0F, 8.0F, -10.0F) : Rectf();
            record.uv = Rectf(static_cast<float>(code) / 128.0F, 0.0F, 1.0F / 128.0F, 1.0F);
        }
        font.RebuildCharacterCache();
        return font;
    }

    // Lays the text out with the settings; returns Run's answer.
    bool Layout(TextLayoutBuilder& builder, Font& font, const std::string& text, TextLayoutBuilder::Settings settings)
    {
        const std::vector<uint16_t> units = Units(text);
        UTF16String record;
        record.Borrow(units.data(), static_cast<int32_t>(units.size()));
        builder.Init(record, font, settings, m_Vertices);
        builder.Prepare();
        return builder.Run();
    }

    static TextLayoutBuilder::Settings Unbounded()
    {
        TextLayoutBuilder::Settings settings;
        settings.extents = Vector2f(0.0F, 3.0e38F);
        return settings;
    }

    static TextLayoutBuilder::Settings Box(float width, float height)
    {
        TextLayoutBuilder::Settings settings;
        settings.extents = Vector2f(width, height);
        return settings;
    }

    // Top-left corner of the quad of text index i.
    Vector2f QuadTopLeft(int32_t index) const
    {
        const Vector3f& p = m_Vertices[static_cast<size_t>(index) * 4 + 3].position;
        const Vector3f& q = m_Vertices[static_cast<size_t>(index) * 4].position;
        return Vector2f(std::min(p.x, q.x), std::min(p.y, q.y));
    }

    std::vector<int32_t> LineStarts(const TextLayoutBuilder& builder) const
    {
        return std::vector<int32_t>(builder.GetLineStarts().begin(), builder.GetLineStarts().end());
    }
    std::vector<float> LineHeights(const TextLayoutBuilder& builder) const
    {
        return std::vector<float>(builder.GetLineHeights().begin(), builder.GetLineHeights().end());
    }

    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> warnings;
        for (const TestSupport::LoggedEntry& entry : m_Log.Entries())
            if (entry.mode == kLogModeWarning)
                warnings.push_back(entry.message);
        return warnings;
    }

    DynamicArray<UIVertex> m_Vertices;
    ManualClock m_Clock;
    std::vector<std::vector<uint16_t>> m_Units;
    std::vector<std::unique_ptr<UTF16String>> m_Texts;
};
} // namespace texttest
