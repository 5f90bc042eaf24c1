#include "Runtime/Text/TextGenerator.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternal.h"
#include "Runtime/Text/TextLayoutBuilder.h"
#include "Runtime/Text/UTF16String.h"

namespace
{
// A size for the builder: scaled, whole, at most 1000.
int32_t ScaledSize(int32_t size, float scale)
{
    return std::min(SaturatingTruncate(std::floor(static_cast<float>(size) * scale)), TextGeneratorData::kMaxFontSize);
}

int32_t ColumnOf(int32_t anchor)
{
    switch (anchor)
    {
        case 1:
        case 4:
        case 7: return 1;
        case 2:
        case 5:
        case 8: return 2;
        default: return 0;
    }
}

// A scaled extent the layout and the anchor offsets can take: a huge
// extent times the scale saturates at the float range instead of becoming
// infinite (an infinite width less half of itself is NaN in every vertex),
// and an extent that is not a number counts as 0.
float FiniteExtent(float scaled)
{
    if (std::isnan(scaled))
        return 0.0F;
    return std::clamp(scaled, -FLT_MAX, FLT_MAX);
}

// Half the range rounded up. Adding just under one before truncating is
// that rounding only in double precision: a float sum rounds 2 + 0.99999994
// up to 3. The bounds are 64-bit: a script's sizes may span the whole int
// range, whose width does not fit an int.
int64_t HalfStep(int64_t low, int64_t high)
{
    double half = static_cast<double>(high - low) * 0.5;
    if (half >= 0.0)
        half += 0.99999994;
    return static_cast<int64_t>(half);
}

// a + b, saturated at the float range when the float sum is not finite (0
// when an operand is not a number).
float SaturatingSum(float a, float b)
{
    const float sum = a + b;
    if (std::isfinite(sum))
        return sum;
    return FiniteExtent(static_cast<float>(std::clamp(static_cast<double>(a) + static_cast<double>(b),
                                                      -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX))));
}

// `anchor` - `pivot` x `extent`, saturated at the float range: a pivot far
// outside 0..1 times a huge extent (or a right or bottom anchor less a
// negative pivot's share) passes it.
float SaturatingAnchorTerm(float anchor, float pivot, float extent)
{
    const float term = anchor - pivot * extent;
    if (std::isfinite(term))
        return term;
    const double wide = static_cast<double>(anchor) - static_cast<double>(pivot) * static_cast<double>(extent);
    return FiniteExtent(
        static_cast<float>(std::clamp(wide, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX))));
}
} // namespace

Vector2f ComputeAnchorOffset(Vector2f extents, int32_t anchor, Vector2f pivot, bool rounding, float slack)
{
    const bool known = anchor >= 0 && anchor <= 8;
    const int32_t column = known ? anchor % 3 : 0;
    const int32_t row = known ? anchor / 3 : 0;
    float cx = column == 1 ? extents.x * 0.5F : column == 2 ? extents.x : 0.0F;
    float f = row == 2 ? slack : row == 1 ? slack * 0.5F : 0.0F;
    if (rounding)
    {
        cx = RoundHalfUp(cx);
        f = RoundHalfUp(f);
    }
    // A pivot from a script that is not a finite number counts as 0, as an
    // extent that is no number does: otherwise it makes every vertex NaN.
    const float pivotX = std::isfinite(pivot.x) ? pivot.x : 0.0F;
    const float pivotY = std::isfinite(pivot.y) ? pivot.y : 0.0F;
    return Vector2f(SaturatingAnchorTerm(cx, pivotX, extents.x), SaturatingAnchorTerm(f, 1.0F - pivotY, extents.y));
}

void TextGeneratorData::ResizeVertices(size_t characterCount)
{
    vertices.ResizeInitialized(characterCount * 4 + 4, UIVertex());
}

void TextGeneratorData::ResizeLists(size_t lineCount, size_t characterCount)
{
    lines.ResizeInitialized(lineCount, UILineInfo());
    characters.ResizeInitialized(characterCount, UICharInfo());
}

bool TextGeneratorData::Populate(const char* utf8, const TextGenerationRequest& request)
{
    generated = false;
    if (request.font == nullptr)
        return false;
    Font& font = *request.font;
    // What the layouts log reaches a script log handler only once this is
    // done: the handler may destroy the font, which every try reads.
    ScriptLogCallbackHold layoutMayLog;
    // An infinite scale would turn a zero extent into NaN positions for the script.
    const float scale = std::isfinite(request.scaleFactor) && request.scaleFactor > 0.0F ? request.scaleFactor : 1.0F;
    const int32_t alignment = ColumnOf(request.anchor);
    const float width = FiniteExtent(scale * request.extents.x + 0.0001F);
    const float height = FiniteExtent(scale * request.extents.y + 0.0001F);
    const Vector2f layoutExtents(request.horizontalOverflow == 1 ? FLT_MAX : width,
                                 request.verticalOverflow == 1 ? FLT_MAX : height);

    int32_t size = ScaledSize(request.fontSize, scale);
    const int32_t low = ScaledSize(request.bestFitMinSize, scale);
    const int32_t high = ScaledSize(std::max(request.bestFitMinSize, request.bestFitMaxSize), scale);
    if (request.bestFit)
        size = std::max(std::min(size, high), low);
    const int32_t startSize = size;
    // Sizes are tried as ratios of the start size: from 0 there is nothing to scale.
    const bool bestFit = request.bestFit && startSize != 0;

    // The builder lays out at most its character limit: slots past it would
    // only be cut again, and a long script string would reserve about a
    // quarter of a kilobyte a byte.
    const size_t byteLength = utf8 != nullptr ? std::strlen(utf8) : 0;
    const size_t vertexCharacters = std::min<size_t>(byteLength, TextLayoutBuilder::kMaxCharacters);
    ResizeVertices(vertexCharacters);
    UTF16String text;
    text.FromUtf8(utf8);

    int32_t current = startSize;
    int32_t best = startSize;
    int64_t lower = low;
    int64_t upper = high;
    float ratio = 1.0F;
    bool done = false;
    for (;;)
    {
        TextLayoutBuilder::Settings settings;
        settings.color = request.color;
        settings.size = startSize;
        settings.extents = layoutExtents;
        settings.richText = request.richText;
        settings.style = request.fontStyle;
        settings.scaleFactor = scale;
        settings.lineSpacing = request.lineSpacing;
        settings.sizeMultiplier = ratio;
        settings.alignment = alignment;
        settings.tabSize = 4;
        settings.pixelCorrect = true;
        settings.overflow = request.keepLayingOut;
        TextLayoutBuilder builder;
        builder.Init(text, font, settings, vertices);
        bool fits = builder.Prepare();
        if (builder.FontLost())
        {
            vertexCount = 0;
            vertices.Clear();
            text.Release();
            return false;
        }
        if (fits)
            fits = builder.Run();

        if (!bestFit || done)
        {
            bestFitSize = current;
            int32_t anchor = request.anchor;
            // A box too low for even one line shows its top row.
            if (builder.GetLineHeight() > layoutExtents.y && anchor >= 3 && anchor <= 8)
                anchor %= 3;
            const Rectf rect = builder.GetTextRect();
            const bool ownSize = request.generateOutOfBounds;
            extentsWidth = request.horizontalOverflow == 1 && ownSize ? rect.width : width;
            extentsHeight = request.verticalOverflow == 1 && ownSize ? rect.height : height;
            const Vector2f offset = ComputeAnchorOffset(Vector2f(extentsWidth, extentsHeight), anchor, request.pivot, true,
                                                        extentsHeight - rect.height);
            // Text laid out near the float range, moved by an offset as large,
            // saturates there.
            for (UIVertex& vertex : vertices)
            {
                vertex.position.x = SaturatingSum(vertex.position.x, offset.x);
                vertex.position.y = -SaturatingSum(vertex.position.y, offset.y);
            }
            const DynamicArray<Vector2f>& positions = builder.GetPositions();
            const DynamicArray<float>& advances = builder.GetAdvances();
            const DynamicArray<int32_t>& lineStarts = builder.GetLineStarts();
            const DynamicArray<float>& lineHeights = builder.GetLineHeights();
            ResizeLists(lineStarts.Size(), positions.Size());
            for (size_t i = 0; i < positions.Size(); ++i)
            {
                characters[i].cursorPos =
                    Vector2f(SaturatingSum(positions[i].x, offset.x), -SaturatingSum(positions[i].y, offset.y));
                characters[i].charWidth = advances[i];
            }
            for (size_t i = 0; i < lineStarts.Size(); ++i)
            {
                lines[i].startCharIdx = lineStarts[i];
                lines[i].height = SaturatingTruncate(lineHeights[i]);
            }
            vertexCount = builder.GetQuadCount() * 4;
            vertices.ResizeInitialized(static_cast<size_t>(vertexCount), UIVertex());
            generated = true;
            break;
        }

        if (fits)
        {
            best = current;
            lower = current;
        }
        else
            upper = static_cast<int64_t>(current) - 1;
        if (upper < lower)
        {
            lower = low;
            upper = low;
        }
        const int64_t step = HalfStep(lower, upper);
        ResizeVertices(vertexCharacters);
        done = upper == lower;
        // lower + step lies in [lower, upper], inside the int range.
        current = done ? best : static_cast<int32_t>(lower + step);
        ratio = static_cast<float>(current) / static_cast<float>(startSize);
    }
    text.Release();
    return generated;
}
