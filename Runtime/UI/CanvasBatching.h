#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Text/UIVertex.h"

// The batching of a canvas's elements: a depth for each element from the
// overlaps of the elements before it, a sort by depth, material and texture,
// runs of equal material and texture merged into batches, and the batches
// split into meshes of at most 65535 vertices with every vertex taken into
// canvas space and coloured.

// Kinds of element.
enum CanvasMaskKind : int32_t
{
    kCanvasElementRegular = 0,
    kCanvasElementMask = 1,
    kCanvasElementUnmask = 2,
};

// One element of a canvas: a renderer's vertices, a mask's unmask, or the
// placeholder of a nested canvas.
struct CanvasElement
{
    int32_t materialId = 0;
    int32_t textureId = 0;
    // Position of the renderer's main element in the list: the last tie-break.
    int32_t order = 0;
    Matrix4x4f toCanvas;
    Vector3f localMin = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f localMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    Rectf canvasRect;
    ColorRGBA color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    float groupAlpha = 1.0F;
    const UIVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t maskKind = kCanvasElementRegular;
    bool isNestedCanvas = false;
    // The partial-quad vertex count last warned about (0: none): a canvas
    // rebuilds its batches whenever any element changes, and an unchanged
    // element must not warn at every rebuild. Not part of the drawing.
    mutable int32_t warnedPartialQuadCount = 0;
};

// A run of sorted elements drawn with one call; a nested canvas's
// placeholder is a batch of its own that is not regular.
struct CanvasBatch
{
    int32_t vertexCount = 0;
    const CanvasElement* const* first = nullptr;
    uint32_t elementCount = 0;
    bool isRegular = true;
};

// The batches written into one mesh: [firstBatch, firstBatch + batchCount).
struct CanvasMeshGroup
{
    size_t firstBatch = 0;
    size_t batchCount = 0;
};

// The most vertices one batched mesh holds (16-bit indices).
const int32_t kCanvasMaxMeshVertices = 65535;

// The box (localMin, localMax) taken through `toCanvas` (the box around its
// eight corners), flattened to x and y. Not a number for an empty box.
Rectf CanvasElementRectInCanvas(const Vector3f& localMin, const Vector3f& localMax, const Matrix4x4f& toCanvas);

// The element's local bounds as centre and extents; the zero box for an
// element without vertices.
AABB CanvasElementBounds(const CanvasElement& element);

// The vertices of the element's whole quads. A trailing partial quad is not
// drawn: left in the mesh it would shift every later quad of the mesh.
int32_t CanvasElementQuadVertexCount(const CanvasElement& element);

// Touching edges count as overlapping.
bool CanvasRectsOverlap(const Rectf& a, const Rectf& b);

// Depth of every element (-1: not drawn), in blocks of 16 whose union
// rectangles are tested before their elements.
void ComputeCanvasElementDepths(const CanvasElement* elements, size_t count, std::vector<int32_t>& depths);

// The drawn elements ordered by (depth, material, texture, order).
void SortCanvasElements(const CanvasElement* elements, size_t count, const std::vector<int32_t>& depths,
                        std::vector<const CanvasElement*>& sorted);

// Runs of equal material and texture; placeholders alone.
void BuildCanvasBatches(const std::vector<const CanvasElement*>& sorted, std::vector<CanvasBatch>& batches);

// Which batches go into which mesh index. A batch that would take the
// running sum past 65535 starts a new mesh; the mesh before it may stay
// empty.
void PlanCanvasMeshes(const std::vector<CanvasBatch>& batches, std::vector<CanvasMeshGroup>& meshes);

// Gamma to linear for one channel: v <= 0.04045 gives v / 12.92, v >= 1
// gives v^2.4, everything between ((v + 0.055) / 1.055)^2.4.
float CanvasGammaToLinear(float value);
// A channel clamped to 0 .. 1 as a byte, rounded; NaN counts as 0.
uint8_t CanvasChannelToByte(float value);

// The canvas-space vertices of a group of batches, each element's colour and
// alpha (group alpha x canvas alpha rounded to a byte x colour alpha)
// multiplied in; the bounds of each batch's positions (empty: min > max).
// Logs "Canvas element contains more than 65535 vertices. This is not
// supported" and writes nothing when the group holds more than 65535.
struct CanvasBatchBounds
{
    Vector3f min = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
};
bool WriteCanvasMeshVertices(const CanvasBatch* batches, size_t batchCount, float canvasAlpha, bool linearColorSpace,
                             std::vector<UIVertex>& vertices, std::vector<CanvasBatchBounds>& batchBounds);

// Two triangles per whole quad: 4q, 4q+1, 4q+2, 4q+2, 4q+3, 4q.
void FillCanvasQuadIndices(uint32_t vertexCount, std::vector<uint16_t>& indices);
