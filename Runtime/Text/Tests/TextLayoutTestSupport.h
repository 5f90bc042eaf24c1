/*
 * Lays ASCII text out and turns the results into plain values that tests can compare. Layout runs
 * a builder into m_Vertices, and QuadTopLeft reads from there, so it has meaning only after a
 * Layout call; the line getters read the builder itself. The fixture installs a hand-moved frame
 * counter after the base set-up and takes it away before the base tear-down.
 */
#pragma once
// Helpers for laying text out with the bitmap test font
// (Runtime/Text/TestSupport/BitmapTestFont.h).
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutBuilder.h"
#include "Runtime/Text/TextLayoutCache.h"
#include "Runtime/Text/TestSupport/BitmapTestFont.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/UTF16String.h"

namespace texttest
{
inline std::vector<uint16_t> Units(const std::string& ascii)
{
    // One unit per char, which is UTF-16 for ASCII input only: a multi-byte UTF-8 character would
    // become several wrong units.
    return std::vector<uint16_t>(ascii.begin(), ascii.end());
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
        // The cache is static and would otherwise carry its entries into the next test.
        TextLayoutCache::Clear();
        RemoveTimeSource(&m_Clock);
        FontTest::TearDown();
    }

    // The text as a borrowed UTF-16 record; `m_Units` keeps the characters.
    const UTF16String& Text(const std::string& ascii)
    {
        // Growing m_Units moves the inner vectors but not their buffers, and m_Texts holds
        // pointers, so records handed out earlier stay valid until the fixture goes.
        m_Units.push_back(Units(ascii));
        m_Texts.emplace_back(new UTF16String());
        m_Texts.back()->Borrow(m_Units.back().data(), static_cast<int32_t>(m_Units.back().size()));
        return *m_Texts.back();
    }

    Font& NewBitmapFont() { return FillBitmapFont(NewFont()); }

    static Font& FillBitmapFont(Font& font) { return FillBitmapTestFont(font); }

    // Lays the text out with the settings; returns Run's answer.
    bool Layout(TextLayoutBuilder& builder, Font& font, const std::string& text, TextLayoutBuilder::Settings settings)
    {
        // The characters and the record end with this call, so running the same builder again
        // needs a fresh Init.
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
        // The height lies just under the largest float (about 3.4e38), out of reach of real text.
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
        // Text index 2 reads vertices 11 and 8. The smaller x and the smaller y are taken, so
        // "top" means the smallest y here. The index must belong to a quad of the last layout.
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
