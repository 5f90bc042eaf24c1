#pragma once
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Text/UIVertex.h"

class Font;

// What a script generator asks for: the settings of one generation.
struct TextGenerationRequest
{
    Font* font = nullptr;
    PackedColorRGBA color = PackedColorRGBA(255, 255, 255, 255);
    int32_t fontSize = 0;
    // 0 or less means 1.
    float scaleFactor = 1.0F;
    float lineSpacing = 1.0F;
    int32_t fontStyle = 0;
    bool richText = false;
    bool bestFit = false;
    int32_t bestFitMinSize = 0;
    int32_t bestFitMaxSize = 0;
    // 1: unlimited height.
    int32_t verticalOverflow = 0;
    // 1: unlimited width (no word wrap).
    int32_t horizontalOverflow = 0;
    // Report the text's own size in the unlimited directions.
    bool generateOutOfBounds = false;
    int32_t anchor = 0;
    Vector2f extents;
    // 0..1 across the extents.
    Vector2f pivot;
    // Keep laying out after a line no longer fits the height.
    bool keepLayingOut = false;
};

// The native half of one script text generator: the vertices, characters
// and lines of its last generation. Generation runs the layout builder
// directly, with best-fit sizing by binary search and overflow modes.
class TextGeneratorData
{
public:
    static constexpr int32_t kMaxFontSize = 1000;

    // Generates `utf8`; false (and the lists as they were) without a font, or with
    // no vertices when the font's texture-rebuilt event destroyed the font.
    bool Populate(const char* utf8, const TextGenerationRequest& request);

    // n × 4 + 4 vertices: added slots get the default vertex, others keep theirs.
    void ResizeVertices(size_t characters);
    void ResizeLists(size_t lines, size_t characters);

    DynamicArray<UIVertex> vertices;
    DynamicArray<UICharInfo> characters;
    DynamicArray<UILineInfo> lines;
    bool generated = false;
    float extentsWidth = 0.0F;
    float extentsHeight = 0.0F;
    int32_t vertexCount = 0;
    int32_t bestFitSize = 0;
};

// Where the layout's origin goes for text of the extents placed by the
// anchor around the pivot; `slack` is the room left below the text.
Vector2f ComputeAnchorOffset(Vector2f extents, int32_t anchor, Vector2f pivot, bool rounding, float slack);
