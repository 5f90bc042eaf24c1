#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"

struct FormatChange;

// The formats in force while a text is walked: the top entry applies to the
// current character. Tags push a changed copy of the top; closing tags pop.
class FormatStack
{
public:
    struct Entry
    {
        int32_t style = 0;
        PackedColorRGBA color;
        int32_t size = 0;
        int32_t materialIndex = 0;
        int32_t reserved0 = 0;
        int32_t reserved1 = 0;
        float scale0 = 1.0F;
        float scale1 = 1.0F;
    };

    void Init(PackedColorRGBA color, int32_t size, int32_t style);
    void Apply(const FormatChange& change);
    const Entry& Top() const { return m_Depth <= kInlineDepth ? m_Inline[m_Depth - 1] : m_Deeper.back(); }
    size_t Depth() const { return m_Depth; }

private:
    // Texts rarely nest deeper than this: no allocation for them.
    static constexpr size_t kInlineDepth = 8;
    Entry m_Inline[kInlineDepth];
    std::vector<Entry> m_Deeper;
    size_t m_Depth = 0;
};
