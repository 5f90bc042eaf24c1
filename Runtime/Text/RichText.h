#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Core/Math.h"

// One rich-text tag of a text: where it lies and what it changes. The tag's
// characters stay in the text; layout skips them.
struct FormatChange
{
    enum Flags : int32_t
    {
        kBold = 1 << 0,
        kItalic = 1 << 1,
        kColor = 1 << 2,
        kSize = 1 << 3,
        kMaterial = 1 << 4,
        kQuad = 1 << 5,
        kClosing = 1 << 15,
    };

    // Index of the tag's '<'.
    int32_t start = 0;
    // Text units from '<' to '>' inclusive.
    int32_t length = 0;
    PackedColorRGBA color = PackedColorRGBA(255, 255, 255, 255);
    int32_t size = 0;
    int32_t materialIndex = 0;
    // Texture rectangle of a quad.
    float x = 0.0F;
    float y = 0.0F;
    float width = 1.0F;
    float height = 1.0F;
    int32_t flags = 0;
};

// Scans the text for tags; leaves the list empty when they do not nest.
void ParseRichText(const uint16_t* text, int32_t length, std::vector<FormatChange>& changes);
// The tag starting at `position` (0-9) or -1; on a match `position` moves to
// the unit right after the name.
int32_t ScanTag(const uint16_t* text, int32_t length, int32_t& position, bool& closing);
int32_t ScanAttributeName(const uint16_t* text, int32_t length, int32_t& position);
std::string ScanAttributeValue(const uint16_t* text, int32_t length, int32_t& position, bool stopAtSpace);
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& position, FormatChange& change);
PackedColorRGBA ParseRichTextColor(const std::string& value);
bool FormatChangesBalanced(const std::vector<FormatChange>& changes);

// The named colours in table order: 22 names, matched ignoring ASCII case.
struct NamedRichTextColor
{
    const char* name;
    PackedColorRGBA color;
};
const NamedRichTextColor* GetNamedRichTextColors(int32_t& count);
