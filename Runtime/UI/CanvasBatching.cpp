/*
 * Turns the elements of a canvas into draw batches and the vertex and index arrays of their
 * meshes. Depths decide the sort, runs in the sorted list become batches, batches are grouped into
 * meshes, and each group is then written out as canvas-space vertices. The functions keep no state
 * between calls, but their results point into their inputs: the sorted list into the element
 * array, each batch into the sorted list. Both must therefore stay in place, unresized, until the
 * vertices are written.
 */
#include "Runtime/UI/CanvasBatching.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
const size_t kCanvasDepthBlockSize = 16;

// A nested canvas counts as drawn even without vertices or a material, so its placeholder gets a
// depth and keeps a place in the draw order.
bool CanvasElementIsDrawn(const CanvasElement& element)
{
    return element.isNestedCanvas || (element.vertexCount != 0 && element.materialId != 0);
}

// A rectangle that is not a number (an element without vertices) does not
// enter the block rectangle, which so keeps covering every drawable element.
bool CanvasRectIsUsable(const Rectf& rect)
{
    return !std::isnan(rect.x) && !std::isnan(rect.y) && !std::isnan(rect.width) && !std::isnan(rect.height);
}

// Works on edges, since widths cannot be combined directly: x 0 with width 10 and x 5 with width
// 20 give edges 0 and 25, so a width of 25.
Rectf CanvasRectUnion(const Rectf& a, const Rectf& b)
{
    const float xMin = std::min(a.x, b.x);
    const float yMin = std::min(a.y, b.y);
    const float xMax = std::max(a.x + a.width, b.x + b.width);
    const float yMax = std::max(a.y + a.height, b.y + b.height);
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}

struct CanvasSortKey
{
    int32_t depth;
    int32_t materialId;
    int32_t textureId;
    int32_t order;
    const CanvasElement* element;
};

// The three colour channels are converted here and the source vertex colours separately, so the
// two are multiplied in linear space. Alpha is not a colour value and stays as it is.
ColorRGBA CanvasElementColor(const CanvasElement& element, bool linear)
{
    ColorRGBA color = element.color;
    if (linear)
    {
        color.r = CanvasGammaToLinear(color.r);
        color.g = CanvasGammaToLinear(color.g);
        color.b = CanvasGammaToLinear(color.b);
    }
    return color;
}
} // namespace

Rectf CanvasElementRectInCanvas(const Vector3f& localMin, const Vector3f& localMax, const Matrix4x4f& toCanvas)
{
    // The x and y of the box around the eight transformed corners: the
    // centre goes through the matrix, the extents through its absolute
    // values (what the corners' spread along each axis comes to). Empty
    // bounds give a rectangle that is not a number, as their corners would.
    const Vector3f c = (localMin + localMax) * 0.5F;
    const Vector3f e = (localMax - localMin) * 0.5F;
    float centre[2];
    float extent[2];
    // Two rows are enough because the result is flat, yet the local z still counts: a rotated
    // element can turn its depth into canvas x or y.
    for (int i = 0; i < 2; ++i)
    {
        centre[i] = toCanvas.Get(i, 3) + ((toCanvas.Get(i, 0) * c.x + toCanvas.Get(i, 1) * c.y) + toCanvas.Get(i, 2) * c.z);
        // Absolute values keep the extent from shrinking under rotation or mirroring. With a scale
        // of -2 and an offset of 10, a local span of 0 to 4 has centre 2 and extent 2, giving
        // centre 6 and extent 4, so x 2 and width 8.
        extent[i] = (std::fabs(toCanvas.Get(i, 0)) * e.x + std::fabs(toCanvas.Get(i, 1)) * e.y) +
                    std::fabs(toCanvas.Get(i, 2)) * e.z;
    }
    return Rectf(centre[0] - extent[0], centre[1] - extent[1], 2.0F * extent[0], 2.0F * extent[1]);
}

AABB CanvasElementBounds(const CanvasElement& element)
{
    // The negated comparison also catches NaN bounds, which a plain test for min greater than max
    // would let through.
    if (element.vertexCount <= 0 || !(element.localMin.x <= element.localMax.x))
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return AABB((element.localMin + element.localMax) * 0.5F, (element.localMax - element.localMin) * 0.5F);
}

int32_t CanvasElementQuadVertexCount(const CanvasElement& element)
{
    // 10 vertices give 8; a count below 4, zero or negative gives 0.
    return element.vertexCount > 0 ? element.vertexCount - element.vertexCount % 4 : 0;
}

bool CanvasRectsOverlap(const Rectf& a, const Rectf& b)
{
    // Each test looks for a gap. A NaN side makes the comparisons false, so such a rectangle is
    // reported as overlapping rather than apart.
    if (a.x > b.x + b.width || a.x + a.width < b.x)
        return false;
    if (a.y > b.y + b.height || a.y + a.height < b.y)
        return false;
    return true;
}

// Elements that do not overlap may share a depth, which lets the sort bring equal materials
// together; an element that overlaps an earlier one of another material or texture must land
// deeper to be drawn over it. With A (material 1), B (material 2) over A, and C (material 1) over
// B, the depths are 0, 1 and 2. If C touches only A it gets 0 and can join A's batch.
void ComputeCanvasElementDepths(const CanvasElement* elements, size_t count, std::vector<int32_t>& depths)
{
    depths.assign(count, -1);
    // Rounded up: 20 elements need (20 + 15) / 16 = 2 blocks.
    std::vector<Rectf> blockRects((count + kCanvasDepthBlockSize - 1) / kCanvasDepthBlockSize);
    std::vector<bool> blockStarted(blockRects.size(), false);
    for (size_t i = 0; i < count; ++i)
    {
        const CanvasElement& element = elements[i];
        const Rectf& rect = element.canvasRect;
        const size_t block = i / kCanvasDepthBlockSize;
        if (CanvasRectIsUsable(rect))
        {
            // The first usable rectangle replaces the default one; a union with the default would
            // stretch the block to cover it as well.
            blockRects[block] = blockStarted[block] ? CanvasRectUnion(blockRects[block], rect) : rect;
            blockStarted[block] = true;
        }
        if (!CanvasElementIsDrawn(element))
            continue;
        int32_t depth = 0;
        for (size_t b = 0; b <= block; ++b)
        {
            if (!blockStarted[b] || !CanvasRectsOverlap(blockRects[b], rect))
                continue;
            // The current block is searched only up to i, so an element is compared with earlier
            // ones alone, whose depths are already final.
            const size_t end = std::min(i, (b + 1) * kCanvasDepthBlockSize);
            for (size_t j = b * kCanvasDepthBlockSize; j < end; ++j)
            {
                if (depths[j] == -1 || !CanvasRectsOverlap(elements[j].canvasRect, rect))
                    continue;
                const bool same = elements[j].materialId == element.materialId &&
                                  elements[j].textureId == element.textureId;
                // An equal material and texture may share the depth, because the later tie-break
                // on order still draws this element after the earlier one.
                depth = std::max(depth, same ? depths[j] : depths[j] + 1);
            }
        }
        depths[i] = depth;
    }
}

void SortCanvasElements(const CanvasElement* elements, size_t count, const std::vector<int32_t>& depths,
                        std::vector<const CanvasElement*>& sorted)
{
    std::vector<CanvasSortKey> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (depths[i] != -1)
            keys.push_back({depths[i], elements[i].materialId, elements[i].textureId, elements[i].order, &elements[i]});
    }
    // std::sort does not keep equal keys in their input order, so the order field has to settle
    // ties between overlapping elements of one depth, material and texture.
    std::sort(keys.begin(), keys.end(), [](const CanvasSortKey& a, const CanvasSortKey& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.materialId != b.materialId)
            return a.materialId < b.materialId;
        if (a.textureId != b.textureId)
            return a.textureId < b.textureId;
        return a.order < b.order;
    });
    sorted.clear();
    sorted.reserve(keys.size());
    for (const CanvasSortKey& key : keys)
        sorted.push_back(key.element);
}

// Only material and texture are compared, not depth: a run may continue into the next depth when
// that starts with the same pair. Vertices follow the sorted order, so overlaps inside the batch
// still draw correctly.
void BuildCanvasBatches(const std::vector<const CanvasElement*>& sorted, std::vector<CanvasBatch>& batches)
{
    batches.clear();
    size_t i = 0;
    while (i < sorted.size())
    {
        CanvasBatch batch;
        batch.first = sorted.data() + i;
        if (sorted[i]->isNestedCanvas)
        {
            batch.elementCount = 1;
            batch.isRegular = false;
            batches.push_back(batch);
            ++i;
            continue;
        }
        const CanvasElement& head = *sorted[i];
        while (i < sorted.size() && !sorted[i]->isNestedCanvas && sorted[i]->materialId == head.materialId &&
               sorted[i]->textureId == head.textureId)
        {
            // Uses the same whole-quad count as the vertex writer, so the planned sizes match what
            // is written: elements of 10 and 4 vertices add 12.
            batch.vertexCount += CanvasElementQuadVertexCount(*sorted[i]);
            ++batch.elementCount;
            ++i;
        }
        batches.push_back(batch);
    }
}

// Batches of 40000, 30000 and 20000 vertices reach 70000 at the second, so the first mesh takes
// batch 0 and the next takes batches 1 and 2 with 50000. A single batch is never split: one above
// the limit gets past this step and is refused by WriteCanvasMeshVertices.
void PlanCanvasMeshes(const std::vector<CanvasBatch>& batches, std::vector<CanvasMeshGroup>& meshes)
{
    meshes.assign(1, CanvasMeshGroup());
    int64_t sum = 0;
    size_t start = 0;
    for (size_t i = 0; i < batches.size(); ++i)
    {
        sum += batches[i].vertexCount;
        if (sum <= kCanvasMaxMeshVertices)
            continue;
        meshes.back() = {start, i - start};
        meshes.push_back(CanvasMeshGroup());
        sum = batches[i].vertexCount;
        start = i;
    }
    if (!batches.empty())
        meshes.back() = {start, batches.size() - start};
}

// 0.5 gives about 0.214. Values above 1 are not clamped here, so a bright element colour still
// scales a dark vertex colour before the byte clamp.
float CanvasGammaToLinear(float value)
{
    if (value <= 0.04045F)
        return value / 12.92F;
    if (value >= 1.0F)
        return std::pow(value, 2.4F);
    return std::pow((value + 0.055F) / 1.055F, 2.4F);
}

uint8_t CanvasChannelToByte(float value)
{
    // Written as a negation so that NaN lands here too, before the cast to an integer.
    if (!(value > 0.0F))
        return 0;
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(std::min(value, 1.0F) * 255.0F + 0.5F);
}

bool WriteCanvasMeshVertices(const CanvasBatch* batches, size_t batchCount, float canvasAlpha, bool linearColorSpace,
                             std::vector<UIVertex>& vertices, std::vector<CanvasBatchBounds>& batchBounds)
{
    vertices.clear();
    batchBounds.assign(batchCount, CanvasBatchBounds());
    int64_t total = 0;
    for (size_t b = 0; b < batchCount; ++b)
        total += batches[b].vertexCount;
    ORVEL_GUARD(
        total <= kCanvasMaxMeshVertices,
        FormatString("Canvas element contains more than %d vertices. This is not supported", kCanvasMaxMeshVertices),
        false);
    vertices.reserve(static_cast<size_t>(total));
    // A NaN alpha from data counts as 0 before the byte rounding.
    const float safeAlpha = std::isnan(canvasAlpha) ? 0.0F : canvasAlpha;
    // Alpha goes through a whole byte step: 0.5 becomes 128 / 255, about 0.502.
    const float alpha = static_cast<float>(static_cast<int>(safeAlpha * 255.0F + 0.5F) & 255) / 255.0F;
    for (size_t b = 0; b < batchCount; ++b)
    {
        const CanvasBatch& batch = batches[b];
        if (!batch.isRegular)
            continue;
        CanvasBatchBounds& bounds = batchBounds[b];
        for (uint32_t e = 0; e < batch.elementCount; ++e)
        {
            const CanvasElement& element = *batch.first[e];
            const int32_t quadVertices = CanvasElementQuadVertexCount(element);
            if (element.vertices == nullptr || quadVertices == 0)
                continue;
            const Matrix4x4f& m = element.toCanvas;
            const ColorRGBA color = CanvasElementColor(element, linearColorSpace);
            const float elementAlpha = element.groupAlpha * alpha * color.a;
            Matrix3x3f normalMatrix(m);
            const float axisLength = Magnitude(m.GetAxisX());
            // Dividing by the x axis length takes a uniform scale out of normals and tangents. A
            // nearly zero axis is left undivided, which avoids infinite or NaN entries.
            if (axisLength > 1e-6F)
            {
                for (float& entry : normalMatrix.m_Data)
                    entry /= axisLength;
            }
            for (int32_t v = 0; v < quadVertices; ++v)
            {
                const UIVertex& source = element.vertices[v];
                // Starts from a full copy, so the fields not replaced below pass through
                // unchanged.
                UIVertex out = source;
                out.position = m.MultiplyPoint3(source.position);
                out.normal = normalMatrix.MultiplyVector3(source.normal);
                const Vector3f tangent =
                    normalMatrix.MultiplyVector3(Vector3f(source.tangent.x, source.tangent.y, source.tangent.z));
                // The w component is no part of the direction and is carried over untransformed.
                out.tangent = Vector4f(tangent.x, tangent.y, tangent.z, source.tangent.w);
                float r = source.color.r / 255.0F;
                float g = source.color.g / 255.0F;
                float bl = source.color.b / 255.0F;
                if (linearColorSpace)
                {
                    r = CanvasGammaToLinear(r);
                    g = CanvasGammaToLinear(g);
                    bl = CanvasGammaToLinear(bl);
                }
                out.color = PackedColorRGBA(CanvasChannelToByte(r * color.r), CanvasChannelToByte(g * color.g),
                                            CanvasChannelToByte(bl * color.b),
                                            CanvasChannelToByte(source.color.a / 255.0F * elementAlpha));
                bounds.min = Min(bounds.min, out.position);
                bounds.max = Max(bounds.max, out.position);
                vertices.push_back(out);
            }
        }
    }
    return true;
}

// 10 vertices give 2 quads and 12 indices, the second quad being 4, 5, 6, 6, 7, 4. The count must
// not exceed 65535, or the 16-bit casts would wrap; at that limit the highest index is 65531.
void FillCanvasQuadIndices(uint32_t vertexCount, std::vector<uint16_t>& indices)
{
    const uint32_t quads = vertexCount / 4;
    indices.resize(static_cast<size_t>(quads) * 6);
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint16_t first = static_cast<uint16_t>(q * 4);
        uint16_t* out = indices.data() + static_cast<size_t>(q) * 6;
        out[0] = first;
        out[1] = static_cast<uint16_t>(first + 1);
        out[2] = static_cast<uint16_t>(first + 2);
        out[3] = static_cast<uint16_t>(first + 2);
        out[4] = static_cast<uint16_t>(first + 3);
        out[5] = first;
    }
}
