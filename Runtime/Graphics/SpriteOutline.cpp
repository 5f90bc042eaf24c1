#include "Runtime/Graphics/SpriteOutline.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Image/SpriteOutlineGenerator.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteMeshGenerator.h"
#include "Runtime/Graphics/Texture2D.h"

const char* const kSpriteOutlineReadFailedMessage =
    "Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture "
    "readable?";
const char* const kSpriteOutlineBadInputMessage =
    "Sprite outline generation failed - the sprite's rectangle, pivot or pixels per unit, or the detail or hole "
    "tolerance, is not a usable number";

namespace
{
// The image library's outline tracer behind the generator interface. The
// outline service hands over its values in the tracer's order: the alpha
// threshold, the hole flag, the extrusion, the mode, the simplification
// value and the offset.
class SpriteOutlineTracer final : public SpriteMeshGenerator
{
public:
    bool Generate(const uint8_t* pixels, int width, int height, float alphaThreshold, uint8_t holeDetection,
                  unsigned extrude, int mode, float simplification, int offset) override
    {
        m_Paths.clear();
        const float threshold = std::clamp(alphaThreshold, 0.0F, 255.0F);
        m_Generator.Generate(pixels, width, height, static_cast<uint8_t>(threshold), holeDetection != 0, extrude, mode,
                             simplification, static_cast<float>(offset));
        // Each contour without the points that lie on the line through
        // their neighbours (rounding leaves some on straight runs).
        DynamicArray<OutlinePoint> points(kMemTempAlloc);
        for (const OutlineContour& contour : m_Generator.GetContours())
        {
            points.Clear();
            points.Reserve(contour.points.size());
            for (const OutlineVertex& vertex : contour.points)
                points.PushBack(OutlinePoint{vertex.x, vertex.y, vertex.normalX, vertex.normalY, vertex.sign,
                                             vertex.accumulatedCost, vertex.removalCost, vertex.moveDistance});
            RemoveNearCollinearPoints(points);
            std::vector<Vector2f>& path = m_Paths.emplace_back();
            path.reserve(points.size());
            for (const OutlinePoint& point : points)
                path.emplace_back(point.x, point.y);
        }
        return true;
    }
    int GetPathCount() const override { return static_cast<int>(m_Paths.size()); }
    const std::vector<Vector2f>& GetPath(int index) const override { return m_Paths[static_cast<size_t>(index)]; }

private:
    SpriteOutlineGenerator m_Generator;
    std::vector<std::vector<Vector2f>> m_Paths;
};

std::unique_ptr<SpriteMeshGenerator> MakeSpriteOutlineTracer()
{
    return std::make_unique<SpriteOutlineTracer>();
}

// The tracer is there from the start.
SpriteMeshGeneratorFactory& Factory()
{
    static SpriteMeshGeneratorFactory s_Factory = &MakeSpriteOutlineTracer;
    return s_Factory;
}

constexpr unsigned kMaxExtrude = 32;

// Textures are far smaller; beyond this an edge would overflow the pixel arithmetic.
constexpr float kMaxRectEdge = 16777216.0F;

// Float to int without leaving the int range (NaN gives 0).
int ToPixelEdge(double value)
{
    return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

bool IsUsableRequest(const Rectf& rect, const Vector2f& pivotOffset, float detail, float pixelsPerUnit,
                     float holeTolerance)
{
    for (float value : {rect.x, rect.y, rect.width, rect.height, pivotOffset.x, pivotOffset.y, detail, pixelsPerUnit,
                        holeTolerance})
    {
        if (!std::isfinite(value))
            return false;
    }
    for (float edge : {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height})
    {
        if (!(std::fabs(edge) <= kMaxRectEdge))
            return false;
    }
    return true;
}

// The unclipped left and bottom edges: the pivot is placed from them, so a
// rectangle inside the texture keeps its exact pivot.
struct CropEdges
{
    int x0, y0;
};
CropEdges UnclippedEdges(const Rectf& rect)
{
    return {ToPixelEdge(std::floor(rect.x)), ToPixelEdge(std::floor(rect.y))};
}
} // namespace

void SetSpriteMeshGeneratorFactory(SpriteMeshGeneratorFactory factory)
{
    Factory() = std::move(factory);
}

void InstallSpriteOutlineTracer()
{
    Factory() = &MakeSpriteOutlineTracer;
}

std::unique_ptr<SpriteMeshGenerator> CreateSpriteMeshGenerator()
{
    return Factory() ? Factory()() : nullptr;
}

PixelBounds RectToPixelBounds(int textureWidth, int textureHeight, const Rectf& rect)
{
    PixelBounds bounds;
    const CropEdges edges = UnclippedEdges(rect);
    bounds.x1 = std::min(ToPixelEdge(std::ceil(rect.x + rect.width)), textureWidth);
    bounds.y1 = std::min(ToPixelEdge(std::ceil(rect.y + rect.height)), textureHeight);
    // A rectangle that starts left of or below the texture reads from its edge.
    bounds.x0 = std::max(edges.x0, 0);
    bounds.y0 = std::max(edges.y0, 0);
    bounds.x1 = std::max(bounds.x1, bounds.x0);
    bounds.y1 = std::max(bounds.y1, bounds.y0);
    return bounds;
}

void GenerateSpriteOutline(Texture2D* texture, const Rectf& rect, const Vector2f& pivotOffset, float detail,
                           uint8_t alphaTolerance, int extrude, int mode, OutlinePaths& paths, float pixelsPerUnit,
                           float holeTolerance)
{
    if (texture == nullptr)
        return;
    // A damaged sprite would give outline points that are not numbers.
    ORVEL_GUARD_OBJECT(IsUsableRequest(rect, pivotOffset, detail, pixelsPerUnit, holeTolerance),
                       kSpriteOutlineBadInputMessage, texture->GetInstanceID());
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    const PixelBounds bounds = RectToPixelBounds(width, height, rect);
    const int cropWidth = bounds.x1 - bounds.x0;
    const int cropHeight = bounds.y1 - bounds.y0;

    // A compressed texture below its block edge reads back as a whole block.
    int bufferWidth = width;
    int bufferHeight = height;
    const TextureFormat format = texture->GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        const int minEdge = std::max(GetMinTextureBlockSize(format), 1);
        bufferWidth = std::max(bufferWidth, minEdge);
        bufferHeight = std::max(bufferHeight, minEdge);
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(std::max(bufferWidth, 0)) * std::max(bufferHeight, 0) * 4);
    ORVEL_GUARD_OBJECT(!(pixels.empty() || !texture->GetPixels32(0, pixels.data())), kSpriteOutlineReadFailedMessage,
                       texture->GetInstanceID());

    // The crop, rows in the texture's order; only pixels of the real image are read.
    std::vector<uint8_t> crop(static_cast<size_t>(cropWidth) * cropHeight * 4);
    for (int row = 0; cropWidth > 0 && row < cropHeight; ++row)
    {
        const uint8_t* source = pixels.data() + ((static_cast<size_t>(bounds.y0) + row) * bufferWidth + bounds.x0) * 4;
        std::memcpy(crop.data() + static_cast<size_t>(row) * cropWidth * 4, source, static_cast<size_t>(cropWidth) * 4);
    }

    std::unique_ptr<SpriteMeshGenerator> generator = CreateSpriteMeshGenerator();
    int pathCount = 0;
    const unsigned extrusion = extrude == 0 ? 1U : std::min(static_cast<unsigned>(std::max(extrude, 0)), kMaxExtrude);
    const float holeValue = holeTolerance >= 0.0F ? 1.0F - std::clamp(holeTolerance, 0.0F, 1.0F) : holeTolerance;
    if (generator != nullptr && cropWidth > 0 && cropHeight > 0 &&
        generator->Generate(crop.data(), cropWidth, cropHeight, detail, alphaTolerance, extrusion, mode, holeValue, 1))
        pathCount = generator->GetPathCount();

    // The pivot in crop pixels, placed from the unclipped crop and shifted by
    // what the texture's edge cut away.
    const CropEdges edges = UnclippedEdges(rect);
    const float fullWidth = static_cast<float>(bounds.x1 - edges.x0);
    const float fullHeight = static_cast<float>(bounds.y1 - edges.y0);
    const float pivotX = fullWidth / 2.0F + pivotOffset.x - (rect.x - edges.x0) - (bounds.x0 - edges.x0);
    const float pivotY = fullHeight / 2.0F + pivotOffset.y - (rect.y - edges.y0) - (bounds.y0 - edges.y0);
    const float scale = pixelsPerUnit != 0.0F ? 1.0F / pixelsPerUnit : 1.0F;

    paths.ResizeInitialized(static_cast<size_t>(pathCount));
    for (int i = 0; i < pathCount; ++i)
    {
        const std::vector<Vector2f>& traced = generator->GetPath(i);
        OutlinePath& path = paths[static_cast<size_t>(i)];
        path.Clear();
        path.Reserve(traced.size());
        for (const Vector2f& point : traced)
            path.PushBack(Vector2f((point.x - pivotX) * scale, (point.y - pivotY) * scale));
    }
}

void Sprite::GenerateOutline(float detail, uint8_t alphaTolerance, OutlinePaths& paths, int extrude,
                             float holeTolerance)
{
    if (extrude < 0)
        extrude = static_cast<int>(m_Extrude);
    GenerateSpriteOutline(GetTexture(), m_Rect, m_Offset, detail, alphaTolerance, extrude, 1, paths, m_PixelsToUnits,
                          holeTolerance);
}
