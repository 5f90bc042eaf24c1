/*
 * Turns a sprite into the vertices of a canvas image, reports the size the image would like to
 * have, and decides whether a screen point hits it. The setters store a changed value and mark
 * what must be rebuilt; FillVertices then picks one generator by draw mode. The generators read
 * the active sprite's texture coordinates, fit its padding or borders to the pixel-snapped rect
 * and emit groups of four vertices through AddQuad or AddCorners. MapToSprite goes the other way,
 * from a point in the rect back to sprite pixels, so that AcceptsHitAt can read the alpha there.
 * The last function describes the class to the script runtime.
 */
#include "ScriptUI/Graphics/Image.h"
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/SetIfChanged.h"

namespace ScriptUI
{
namespace
{
using E::Mathf;
using E::Vector2;
using E::Vector4;

// Corner scratch of the generators, overwritten on every fill.
Vector2 s_SlicePositions[4];
Vector2 s_SliceUVs[4];
// One set of scratch corners serves all images. FillPartial writes all four entries before it
// reads them, so nothing carries over from one fill to the next.
Vector2 s_FillPositions[4];
Vector2 s_FillUVs[4];

// One quad, (min x, min y), (min x, max y), (max x, max y), (max x, min y).
void AddQuad(Ref<VertexList> vertices, E::Color32 colour, Vector2 posMin, Vector2 posMax, Vector2 uvMin, Vector2 uvMax)
{
    // The order gives the corner numbers used throughout the arc code: 0 bottom left, 1 top left,
    // 2 top right, 3 bottom right. Changing it here or in FillPartial alone would make the two
    // disagree about winding.
    const Vector2 positions[4] = {{posMin.x, posMin.y}, {posMin.x, posMax.y}, {posMax.x, posMax.y}, {posMax.x, posMin.y}};
    const Vector2 uvs[4] = {{uvMin.x, uvMin.y}, {uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}};
    for (int32_t i = 0; i < 4; ++i)
    {
        E::UIVertex vertex = E::UIVertex::get_simpleVert();
        vertex.color = colour;
        vertex.position = E::Vector3{positions[i].x, positions[i].y, 0.0F};
        vertex.uv0 = uvs[i];
        vertices->Add(vertex);
    }
}

// Four given corners with their texture coordinates.
void AddCorners(Ref<VertexList> vertices, E::Color32 colour, const Vector2* positions, const Vector2* uvs)
{
    // The corners are taken as they stand, so they need not form a rectangle: an arc cut may hand
    // over a triangle with two equal corners, which still counts as four vertices.
    for (int32_t i = 0; i < 4; ++i)
    {
        E::UIVertex vertex = E::UIVertex::get_simpleVert();
        vertex.color = colour;
        vertex.position = E::Vector3{positions[i].x, positions[i].y, 0.0F};
        vertex.uv0 = uvs[i];
        vertices->Add(vertex);
    }
}

// Divides by the factor. With PixelsPerUnit as the factor it turns sprite pixels into canvas
// units: a border of 20 pixels at 2 pixels per unit becomes 10.
Vector4 Scaled(Vector4 v, float by) { return Vector4{v.x / by, v.y / by, v.z / by, v.w / by}; }
} // namespace

void Image::ctor()
{
    UIMaskableGraphic::ctor();
    drawMode = static_cast<int32_t>(ImageDrawMode::Stretch);
    drawCentre = true;
    fillKind = static_cast<int32_t>(ImageFillKind::Arc360);
    // A full fraction makes FillPartial emit the whole quad, so switching to the fill mode hides
    // nothing until the fraction is lowered.
    fillFraction = 1.0F;
    fillClockwise = true;
    // At 1 AcceptsHitAt returns before it touches the texture, so an image needs a readable
    // texture only once a script lowers this.
    hitAlphaThreshold = 1.0F;
}

void Image::set_sourceSprite(Ref<E::Sprite> value)
{
    // Everything is marked, not just the vertices, because the texture and the preferred size
    // follow the sprite too. This matters even while an overriding sprite is shown, since
    // PixelsPerUnit reads the source sprite.
    if (SetIfChanged(sourceSprite, value))
        MarkAllDirty();
}

void Image::set_overridingSprite(Ref<E::Sprite> value)
{
    if (SetIfChanged(overridingSprite, value))
        MarkAllDirty();
}

// The overriding sprite wins while it is set; setting it back to null shows the source sprite
// again, which is never overwritten.
Ref<E::Sprite> Image::GetActiveSprite() { return overridingSprite ? overridingSprite : sourceSprite; }

void Image::set_drawMode(int32_t value)
{
    if (SetIfChanged(drawMode, value))
        MarkVerticesDirty();
}
void Image::set_keepAspect(bool value)
{
    if (SetIfChanged(keepAspect, value))
        MarkVerticesDirty();
}
void Image::set_drawCentre(bool value)
{
    if (SetIfChanged(drawCentre, value))
        MarkVerticesDirty();
}
void Image::set_fillKind(int32_t value)
{
    // An unchanged kind returns here and keeps fillStart.
    if (!SetIfChanged(fillKind, value))
        return;
    MarkVerticesDirty();
    // The start index means something different for each kind (two ends for a linear fill, four
    // corners or sides for an arc), so the old one is dropped. A caller that sets both must set
    // the kind first, or its start is lost.
    fillStart = 0;
}
void Image::set_fillFraction(float value)
{
    // The clamp comes before the comparison: assigning 1.5 to an image already at 1 compares 1
    // with 1 and causes no rebuild.
    if (SetIfChanged(fillFraction, Mathf::ClampToUnitRange(value)))
        MarkVerticesDirty();
}
void Image::set_fillClockwise(bool value)
{
    if (SetIfChanged(fillClockwise, value))
        MarkVerticesDirty();
}
void Image::set_fillStart(int32_t value)
{
    if (SetIfChanged(fillStart, value))
        MarkVerticesDirty();
}

bool Image::HasBorder()
{
    Ref<E::Sprite> sprite = GetActiveSprite();
    if (!sprite)
        return false;
    // The sum of squares is above zero as soon as one side has a border, so a sprite with just a
    // left border is sliced too.
    const Vector4 b = sprite->get_border();
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0F;
}

// Sprite pixels per canvas unit, used as a divisor wherever pixels become canvas sizes. A sprite
// of 200 pixels per unit on a canvas with a reference of 100 gives 2, so 64 pixels take 32 units.
// Without a sprite or canvas the missing side counts as 100. The source sprite sets the density
// even when an overriding one is drawn.
float Image::PixelsPerUnit()
{
    const float spritePixels = sourceSprite ? sourceSprite->get_pixelsPerUnit() : 100.0F;
    Ref<E::Canvas> canvas = GetCanvas();
    const float reference = canvas ? canvas->get_referencePixelsPerUnit() : 100.0F;
    return spritePixels / reference;
}

Ref<E::Texture> Image::GetMainTexture()
{
    Ref<E::Sprite> sprite = GetActiveSprite();
    if (!sprite)
        return UIMaskableGraphic::GetMainTexture();
    return Ref<E::Texture>(sprite->get_texture());
}

void Image::OnAfterDeserialize()
{
    // Loaded values reach the fields without passing the setters, so the ranges are enforced here:
    // 0 to 1 for the linear kinds, 0 to 3 for the others. A start outside its range goes to 0, not
    // to the nearest end: AlongX with 2 becomes 0.
    const bool linear = fillKind == static_cast<int32_t>(ImageFillKind::AlongX) || fillKind == static_cast<int32_t>(ImageFillKind::AlongY);
    if (fillStart < 0)
        fillStart = 0;
    else if (linear && fillStart > 1)
        fillStart = 0;
    else if (fillStart > 3)
        fillStart = 0;
    fillFraction = Mathf::ClampToUnitRange(fillFraction);
}

void Image::MatchContentSize()
{
    Ref<E::Sprite> sprite = GetActiveSprite();
    if (!sprite)
        return;
    const float ppu = PixelsPerUnit();
    const E::Rect spriteRect = sprite->get_rect();
    Ref<E::RectTransform> rect = GetRectTransform();
    // With both anchors at one point the size delta is the size of the rect itself; with anchors
    // apart it would be added to the stretch between them. A 256 by 128 sprite at 2 pixels per
    // unit then gives a rect of 128 by 64.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2{spriteRect.width / ppu, spriteRect.height / ppu});
    MarkAllDirty();
}

float Image::GetPreferredWidth()
{
    Ref<E::Sprite> sprite = GetActiveSprite();
    if (!sprite)
        return 0.0F;
    // A sliced or tiled image can grow from its middle, so it asks only for the sprite's minimum
    // size; the other modes ask for the full sprite rect. GetPreferredHeight applies the same
    // choice to the other axis.
    const bool sliced = drawMode == static_cast<int32_t>(ImageDrawMode::NineSlice) || drawMode == static_cast<int32_t>(ImageDrawMode::Tile);
    const float pixels = sliced ? E::Sprites::DataUtility::GetMinSize(sprite).x : sprite->get_rect().width;
    return pixels / PixelsPerUnit();
}

float Image::GetPreferredHeight()
{
    Ref<E::Sprite> sprite = GetActiveSprite();
    if (!sprite)
        return 0.0F;
    const bool sliced = drawMode == static_cast<int32_t>(ImageDrawMode::NineSlice) || drawMode == static_cast<int32_t>(ImageDrawMode::Tile);
    const float pixels = sliced ? E::Sprites::DataUtility::GetMinSize(sprite).y : sprite->get_rect().height;
    return pixels / PixelsPerUnit();
}

void Image::FillVertices(Ref<VertexList> vertices)
{
    // The generators below need a sprite; without one the base class draws its own geometry.
    if (!GetActiveSprite())
    {
        UIMaskableGraphic::FillVertices(vertices);
        return;
    }
    switch (static_cast<ImageDrawMode>(drawMode))
    {
    case ImageDrawMode::Stretch: FillStretched(vertices, keepAspect); break;
    case ImageDrawMode::NineSlice: FillNineSlice(vertices); break;
    case ImageDrawMode::Tile: FillTiled(vertices); break;
    case ImageDrawMode::Fill: FillPartial(vertices, keepAspect); break;
    // A draw mode outside the enum adds no vertices, so the image shows nothing.
    default: break;
    }
}

// Returns the drawn area as (min x, min y, max x, max y) in the rect's local space, leaving out
// the sprite's transparent padding. Without a sprite the padding is zero and the area is the whole
// rect.
E::Vector4 Image::DrawingDimensions(bool preserveAspect)
{
    Ref<E::Sprite> sprite = GetActiveSprite();
    const Vector4 padding = sprite ? E::Sprites::DataUtility::GetPadding(sprite) : Vector4{0, 0, 0, 0};
    const E::Rect spriteRect = sprite ? sprite->get_rect() : E::Rect{0, 0, 0, 0};
    const Vector2 size{spriteRect.width, spriteRect.height};
    E::Rect r = PixelSnappedRect();
    const float w = static_cast<float>(Mathf::RoundHalfEvenToInt(size.x));
    const float h = static_cast<float>(Mathf::RoundHalfEvenToInt(size.y));
    // A sprite under half a pixel on an axis has no whole pixel to measure its
    // padding against: it covers that axis whole rather than yield NaN corners.
    const bool across = w > 0.0F;
    const bool up = h > 0.0F;
    // The padding becomes fractions of the sprite, low edges in x and y, high edges in z and w. A
    // sprite 100 wide with padding 10 on the left and 20 on the right gives 0.1 and 0.8, so in a
    // rect from 0 to 200 it is drawn from 20 to 160.
    const Vector4 v{across ? padding.x / w : 0.0F, up ? padding.y / h : 0.0F, across ? (w - padding.z) / w : 1.0F,
                    up ? (h - padding.w) / h : 1.0F};
    // An empty sprite has no ratio to keep, so it fills the rect as if the aspect were not asked
    // for.
    if (preserveAspect && size.x * size.x + size.y * size.y > 0.0F)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.width / r.height;
        const Vector2 pivot = GetRectTransform()->get_pivot();
        // A sprite wider in proportion than the rect keeps the width and loses height; otherwise
        // the width shrinks. The pivot shares out the freed space: a 2 to 1 sprite in a 100 by 100
        // rect becomes 50 high, and a pivot of 0.5 moves it up by 25.
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.height;
            r.height = r.width * (1.0F / spriteRatio);
            r.y += (oldHeight - r.height) * pivot.y;
        }
        else
        {
            const float oldWidth = r.width;
            r.width = r.height * spriteRatio;
            r.x += (oldWidth - r.width) * pivot.x;
        }
    }
    return Vector4{r.x + r.width * v.x, r.y + r.height * v.y, r.x + r.width * v.z, r.y + r.height * v.w};
}

// Shrinks opposite borders that do not fit the rect together, keeping their proportion, so that
// they meet instead of crossing. Borders of 30 and 30 in a width of 40 are scaled by 40/60 to 20
// each. Each axis is fitted on its own, and borders that fit are left as they are.
E::Vector4 Image::FitBorders(E::Vector4 border, E::Rect rect)
{
    const float sizes[2] = {rect.width, rect.height};
    // The pointers lead into the by-value parameter, so the caller's border stays unchanged and
    // the adjusted copy is returned.
    float* pairs[2][2] = {{&border.x, &border.z}, {&border.y, &border.w}};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const float combined = *pairs[axis][0] + *pairs[axis][1];
        if (combined != 0.0F && sizes[axis] < combined)
        {
            const float ratio = sizes[axis] / combined;
            *pairs[axis][0] *= ratio;
            *pairs[axis][1] *= ratio;
        }
    }
    return border;
}

void Image::FillStretched(Ref<VertexList> vertices, bool preserveAspect)
{
    const Vector4 d = DrawingDimensions(preserveAspect);
    Ref<E::Sprite> sprite = GetActiveSprite();
    const Vector4 uv = sprite ? E::Sprites::DataUtility::GetOuterUV(sprite) : Vector4{0, 0, 0, 0};
    AddQuad(vertices, E::Color32::FromColor(color), Vector2{d.x, d.y}, Vector2{d.z, d.w}, Vector2{uv.x, uv.y}, Vector2{uv.z, uv.w});
}

void Image::FillNineSlice(Ref<VertexList> vertices)
{
    // With no borders there is nothing to slice, and one quad does the work of nine.
    if (!HasBorder())
    {
        FillStretched(vertices, false);
        return;
    }
    Ref<E::Sprite> sprite = GetActiveSprite();
    const Vector4 outer = E::Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = E::Sprites::DataUtility::GetInnerUV(sprite);
    const float ppu = PixelsPerUnit();
    const E::Rect r = PixelSnappedRect();
    const Vector4 border = FitBorders(Scaled(sprite->get_border(), ppu), r);
    const Vector4 padding = Scaled(E::Sprites::DataUtility::GetPadding(sprite), ppu);
    Vector2* p = s_SlicePositions;
    Vector2* t = s_SliceUVs;
    // Four points along the diagonal hold all the grid lines: the x of point i is the i-th
    // vertical line, the y of point j the j-th horizontal one. The outer two are inset by the
    // padding, the inner two by the fitted borders.
    p[0] = Vector2{padding.x, padding.y};
    p[1] = Vector2{border.x, border.y};
    p[2] = Vector2{r.width - border.z, r.height - border.w};
    p[3] = Vector2{r.width - padding.z, r.height - padding.w};
    for (int32_t i = 0; i < 4; ++i)
    {
        p[i].x += r.x;
        p[i].y += r.y;
    }
    // These follow the same order as the positions, so cell (i, j) takes both its corners and its
    // texture coordinates with the same indices.
    t[0] = Vector2{outer.x, outer.y};
    t[1] = Vector2{inner.x, inner.y};
    t[2] = Vector2{inner.z, inner.w};
    t[3] = Vector2{outer.z, outer.w};
    const E::Color32 colour = E::Color32::FromColor(color);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
        {
            // Cell (1, 1) is the middle; skipping it leaves a hollow frame of eight quads.
            if (!drawCentre && i == 1 && j == 1)
                continue;
            AddQuad(vertices, colour, Vector2{p[i].x, p[j].y}, Vector2{p[i + 1].x, p[j + 1].y}, Vector2{t[i].x, t[j].y},
                    Vector2{t[i + 1].x, t[j + 1].y});
        }
}

void Image::FillTiled(Ref<VertexList> vertices)
{
    Ref<E::Sprite> sprite = GetActiveSprite();
    Vector4 outer{0, 0, 0, 0}, inner{0, 0, 0, 0}, border{0, 0, 0, 0};
    Vector2 spriteSize{100.0F, 100.0F};
    if (sprite)
    {
        outer = E::Sprites::DataUtility::GetOuterUV(sprite);
        inner = E::Sprites::DataUtility::GetInnerUV(sprite);
        border = sprite->get_border();
        const E::Rect spriteRect = sprite->get_rect();
        spriteSize = Vector2{spriteRect.width, spriteRect.height};
    }
    const E::Rect r = PixelSnappedRect();
    const float ppu = PixelsPerUnit();
    // The tile is the sprite without its borders. It must be measured before the next statement
    // replaces the border in sprite pixels with the fitted one in canvas units. A sprite 64 wide
    // with borders of 8 at 1 pixel per unit gives tiles of 48.
    float tileWidth = (spriteSize.x - border.x - border.z) / ppu;
    float tileHeight = (spriteSize.y - border.y - border.w) / ppu;
    border = FitBorders(Scaled(border, ppu), r);
    const Vector2 uvMin{inner.x, inner.y};
    const Vector2 uvMax{inner.z, inner.w};
    // The bounds of the tiled middle are relative to the rect's corner; the quad helper below adds
    // the rect's origin.
    const float xMin = border.x;
    const float xMax = r.width - border.z;
    const float yMin = border.y;
    const float yMax = r.height - border.w;
    // At most a hundred tiles on each axis; both axes are tiled anew.
    if (xMax - xMin > tileWidth * kTileLimit || yMax - yMin > tileHeight * kTileLimit)
    {
        // A tile size of zero or less also ends up here when its axis has room, and gets a
        // positive size from the division. An axis with no room left gets zero and is skipped by
        // the checks below.
        tileWidth = (xMax - xMin) / kTileLimit;
        tileHeight = (yMax - yMin) / kTileLimit;
    }
    const E::Color32 colour = E::Color32::FromColor(color);
    const Vector2 at{r.x, r.y};
    const auto quad = [&](float ax, float ay, float bx, float by, Vector2 uvA, Vector2 uvB) {
        AddQuad(vertices, colour, Vector2{ax + at.x, ay + at.y}, Vector2{bx + at.x, by + at.y}, uvA, uvB);
    };
    // The next step along an axis and the texture coordinate where it ends.
    const auto step = [](float from, float tile, float limit, float uvLow, float uvHigh, float& clip) {
        float to = from + tile;
        clip = uvHigh;
        // A tile below the float spacing at `from` leaves `to` where it was
        // (the sliver of rounding left between borders that overlap the
        // rect, or borders far wider than a tile), and the walk would add
        // quads for ever: the rest of the axis becomes its last tile.
        if (!(to > from))
            return limit;
        if (to > limit)
        {
            // The last tile is cut, not squeezed, and the share must be worked out before the end
            // is moved to the limit. With tiles of 48 between 8 and 192, the fourth runs from 152
            // to 200, so it shows 40/48 of the texture range.
            clip = uvLow + (uvHigh - uvLow) * (limit - from) / (to - from);
            to = limit;
        }
        return to;
    };
    // A walk along an axis whose tile size is not positive would never
    // advance: it is left out, and the walks along the other axis still run
    // (a bar as tall as its borders keeps its bottom and top edges).
    const bool rowsAdvance = tileHeight > 0.0F;
    const bool columnsAdvance = tileWidth > 0.0F;
    if (drawCentre && rowsAdvance && columnsAdvance)
    {
        // Each tile is a quad of its own that starts again at the inner texture corner, so the
        // repetition stays within the sprite's part of the texture and does not rely on its wrap
        // mode.
        for (float y1 = yMin; y1 < yMax;)
        {
            float clipV = 0.0F;
            const float y2 = step(y1, tileHeight, yMax, uvMin.y, uvMax.y, clipV);
            for (float x1 = xMin; x1 < xMax;)
            {
                float clipU = 0.0F;
                const float x2 = step(x1, tileWidth, xMax, uvMin.x, uvMax.x, clipU);
                quad(x1, y1, x2, y2, uvMin, Vector2{clipU, clipV});
                x1 = x2;
            }
            y1 = y2;
        }
    }
    // What follows draws only edges and corners, so a sprite without borders is finished once its
    // middle is tiled.
    if (!HasBorder())
        return;
    if (rowsAdvance)
    {
        for (float y1 = yMin; y1 < yMax;)
        {
            float clipV = 0.0F;
            const float y2 = step(y1, tileHeight, yMax, uvMin.y, uvMax.y, clipV);
            // The left and right edges repeat upwards in step with the rows of the middle, while
            // across the border the texture is stretched once from the outer to the inner
            // coordinate.
            quad(0.0F, y1, xMin, y2, Vector2{outer.x, uvMin.y}, Vector2{uvMin.x, clipV});
            quad(xMax, y1, r.width, y2, Vector2{uvMax.x, uvMin.y}, Vector2{outer.z, clipV});
            y1 = y2;
        }
    }
    if (columnsAdvance)
    {
        for (float x1 = xMin; x1 < xMax;)
        {
            float clipU = 0.0F;
            const float x2 = step(x1, tileWidth, xMax, uvMin.x, uvMax.x, clipU);
            quad(x1, 0.0F, x2, yMin, Vector2{uvMin.x, outer.y}, Vector2{clipU, uvMin.y});
            quad(x1, yMax, x2, r.height, Vector2{uvMin.x, uvMax.y}, Vector2{clipU, outer.w});
            x1 = x2;
        }
    }
    // The corners are drawn once each and never tiled. They need no positive tile size, so they
    // appear even when both walks were left out.
    quad(0.0F, 0.0F, xMin, yMin, Vector2{outer.x, outer.y}, Vector2{uvMin.x, uvMin.y});
    quad(xMax, 0.0F, r.width, yMin, Vector2{uvMax.x, outer.y}, Vector2{outer.z, uvMin.y});
    quad(0.0F, yMax, xMin, r.height, Vector2{outer.x, uvMax.y}, Vector2{uvMin.x, outer.w});
    quad(xMax, yMax, r.width, r.height, Vector2{uvMax.x, uvMax.y}, Vector2{outer.z, outer.w});
}

void Image::FillPartial(Ref<VertexList> vertices, bool preserveAspect)
{
    // Below this fraction nothing is emitted, which avoids a quad too thin to see.
    if (fillFraction < 0.001F)
        return;
    const Vector4 d = DrawingDimensions(preserveAspect);
    Ref<E::Sprite> sprite = GetActiveSprite();
    const Vector4 uv = sprite ? E::Sprites::DataUtility::GetOuterUV(sprite) : Vector4{0, 0, 0, 0};
    float x0 = d.x, y0 = d.y, x1 = d.z, y1 = d.w;
    float s0 = uv.x, t0 = uv.y, s1 = uv.z, t1 = uv.w;
    const ImageFillKind kind = static_cast<ImageFillKind>(fillKind);
    if (kind == ImageFillKind::AlongX)
    {
        // Linear kinds cut positions and texture coordinates by the same fraction, so the sprite
        // is uncovered rather than squeezed. From 0 to 200 at a fraction of 0.25, start 1 keeps
        // the right end, 150 to 200, and any other start keeps 0 to 50.
        const float amount = (s1 - s0) * fillFraction;
        if (fillStart == 1)
        {
            x0 = x1 - (x1 - x0) * fillFraction;
            s0 = s1 - amount;
        }
        else
        {
            x1 = x0 + (x1 - x0) * fillFraction;
            s1 = s0 + amount;
        }
    }
    else if (kind == ImageFillKind::AlongY)
    {
        const float amount = (t1 - t0) * fillFraction;
        if (fillStart == 1)
        {
            y0 = y1 - (y1 - y0) * fillFraction;
            t0 = t1 - amount;
        }
        else
        {
            y1 = y0 + (y1 - y0) * fillFraction;
            t1 = t0 + amount;
        }
    }
    Vector2* c = s_FillPositions;
    Vector2* u = s_FillUVs;
    c[0] = Vector2{x0, y0};
    c[1] = Vector2{x0, y1};
    c[2] = Vector2{x1, y1};
    c[3] = Vector2{x1, y0};
    u[0] = Vector2{s0, t0};
    u[1] = Vector2{s0, t1};
    u[2] = Vector2{s1, t1};
    u[3] = Vector2{s1, t0};
    const E::Color32 colour = E::Color32::FromColor(color);
    // Sets the corners to the part (fx0..fx1 across, fy0..fy1 up) of the quad.
    const auto part = [&](float fx0, float fx1, float fy0, float fy1) {
        // Reads the untouched bounds, not the current corners, because CutArc changes the corners
        // in place; each half or quarter thus begins from a fresh rectangle.
        c[0].x = c[1].x = Mathf::InterpolateClamped(x0, x1, fx0);
        c[2].x = c[3].x = Mathf::InterpolateClamped(x0, x1, fx1);
        c[0].y = c[3].y = Mathf::InterpolateClamped(y0, y1, fy0);
        c[1].y = c[2].y = Mathf::InterpolateClamped(y0, y1, fy1);
        u[0].x = u[1].x = Mathf::InterpolateClamped(s0, s1, fx0);
        u[2].x = u[3].x = Mathf::InterpolateClamped(s0, s1, fx1);
        u[0].y = u[3].y = Mathf::InterpolateClamped(t0, t1, fy0);
        u[1].y = u[2].y = Mathf::InterpolateClamped(t0, t1, fy1);
    };
    // A full arc is the whole quad and falls through to the last line, as do the linear kinds,
    // whose bounds are already cut.
    if (fillFraction < 1.0F && (kind == ImageFillKind::Arc90 || kind == ImageFillKind::Arc180 || kind == ImageFillKind::Arc360))
    {
        if (kind == ImageFillKind::Arc90)
        {
            if (CutArc(c, u, fillFraction, fillClockwise, fillStart))
                AddCorners(vertices, colour, c, u);
            return;
        }
        if (kind == ImageFillKind::Arc180)
        {
            // Two halves, each cut as a quarter arc about a shared point in the middle of one
            // side: bottom, left, top, right for starts 0 to 3.
            for (int32_t h = 0; h < 2; ++h)
            {
                const int32_t first = fillStart > 1 ? 1 : 0;
                if (fillStart % 2 == 0)
                {
                    if (h == first)
                        part(0.0F, 0.5F, 0.0F, 1.0F);
                    else
                        part(0.5F, 1.0F, 0.0F, 1.0F);
                }
                else
                {
                    if (h == first)
                        part(0.0F, 1.0F, 0.5F, 1.0F);
                    else
                        part(0.0F, 1.0F, 0.0F, 0.5F);
                }
                // Each half covers 0.5 of the fraction. Clockwise at 0.75, half 0 gets 1.5,
                // clamped to 1, and half 1 gets 0.5; counter-clockwise the two swap, so the sweep
                // enters from the other side.
                const float value = fillClockwise ? fillFraction * 2.0F - static_cast<float>(h)
                                                  : fillFraction * 2.0F - static_cast<float>(1 - h);
                // Picks the corner of this half that lies on the shared point. For start 0 the
                // left half uses 3, its bottom right, and the right half uses 0, its bottom left:
                // both are the bottom middle.
                if (CutArc(c, u, Mathf::ClampToUnitRange(value), fillClockwise, (h + fillStart + 3) % 4))
                    AddCorners(vertices, colour, c, u);
            }
            return;
        }
        // Four quarters, numbered like the corners: bottom left, top left, top right, bottom
        // right.
        for (int32_t q = 0; q < 4; ++q)
        {
            const float fx0 = q < 2 ? 0.0F : 0.5F;
            const float fy0 = (q == 0 || q == 3) ? 0.0F : 0.5F;
            part(fx0, fx0 + 0.5F, fy0, fy0 + 0.5F);
            // The place of this quarter in the clockwise sweep. At a fraction of 0.375 the four
            // quarters share 1.5: place 0 is full, place 1 is half cut, and the others clamp to 0
            // and add no vertices. Counter-clockwise the places count from 3 down.
            const int32_t k = (q + fillStart) % 4;
            const float value = fillClockwise ? fillFraction * 4.0F - static_cast<float>(k)
                                              : fillFraction * 4.0F - static_cast<float>(3 - k);
            // The corner opposite the quarter's own is the one at the centre of the image, so all
            // four cuts turn about the same point.
            if (CutArc(c, u, Mathf::ClampToUnitRange(value), fillClockwise, (q + 2) % 4))
                AddCorners(vertices, colour, c, u);
        }
        return;
    }
    AddCorners(vertices, colour, c, u);
}

// Tells whether the sprite is opaque enough under the point. Without a sprite, or with the
// threshold at 1 or more, every point is accepted.
bool Image::AcceptsHitAt(E::Vector2 screenPoint, Ref<E::Camera> eventCamera)
{
    if (hitAlphaThreshold >= 1.0F)
        return true;
    Ref<E::Sprite> sprite = GetActiveSprite();
    if (!sprite)
        return true;
    Vector2 local{0.0F, 0.0F};
    E::RectTransformUtility::ScreenToLocalPointInRect(GetRectTransform(), screenPoint, eventCamera, local);
    const E::Rect r = PixelSnappedRect();
    const Vector2 pivot = GetRectTransform()->get_pivot();
    // The local point is measured from the pivot; adding the pivot's offset measures it from the
    // lower left corner, as MapToSprite expects. With a pivot of 0.5 and a width of 100, -50
    // becomes 0.
    local.x += pivot.x * r.width;
    local.y += pivot.y * r.height;
    local = MapToSprite(local, r);
    try
    {
        const E::Rect tr = sprite->get_textureRect();
        Ref<E::Texture2D> texture = sprite->get_texture();
        // Moves the sprite pixel to its place in the texture and scales it to 0..1. Pixel 16 of a
        // sprite stored from 64, 32 wide, in a texture 256 wide gives 80/256. The clamp keeps the
        // sample from reaching a neighbouring sprite's area.
        const float u = Mathf::InterpolateClamped(tr.x, tr.x + tr.width, local.x / tr.width) / static_cast<float>(texture->get_width());
        const float v =
            Mathf::InterpolateClamped(tr.y, tr.y + tr.height, local.y / tr.height) / static_cast<float>(texture->get_height());
        return texture->GetPixelBilinear(u, v).a >= hitAlphaThreshold;
    }
    catch (const DurnexExceptionWrapper& raised)
    {
        Ref<System::Exception> exception(raised.Exception());
        Durnex::Class* engineException = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "OrvelException");
        // Only the engine's own exception, or one derived from it, is turned into a logged error
        // and an accepted hit; anything else goes on to the caller unchanged.
        if (engineException == nullptr || !Durnex::IsInstance(exception.Get(), engineException))
            throw;
        const std::string text = "The image's hit test could not read its sprite's texture: " +
                                 Durnex::StringToUtf8(exception->get_Message()) +
                                 ". Make the texture readable or leave the hit alpha threshold at 1.";
        E::Debug::WriteErrorWithContext(Ref<System::Object>(Durnex::NewString(text.c_str()).Get()), Ref<E::Object>(this));
        return true;
    }
}

// Maps a point measured from the rect's lower left corner to sprite pixels. At least one of the
// two sprites must be set, which AcceptsHitAt has checked before it calls.
E::Vector2 Image::MapToSprite(E::Vector2 local, E::Rect rect)
{
    // The source sprite's rect and border, like PixelsPerUnit; an overriding
    // sprite shown over no source sprite is mapped through what is drawn.
    Ref<E::Sprite> sprite = sourceSprite ? sourceSprite : GetActiveSprite();
    const E::Rect sr = sprite->get_rect();
    const ImageDrawMode mode = static_cast<ImageDrawMode>(drawMode);
    if (mode == ImageDrawMode::Stretch || mode == ImageDrawMode::Fill)
        return Vector2{local.x * sr.width / rect.width, local.y * sr.height / rect.height};
    const Vector4 b = sprite->get_border();
    // Both borders are needed: the fitted one tells which zone of the rect the point is in, the
    // original one where that zone lies in the sprite.
    const Vector4 a = FitBorders(Scaled(b, PixelsPerUnit()), rect);
    const auto axis = [&](float at, float low, float high, float fittedLow, float fittedHigh, float size, float spriteSize) {
        if (at <= fittedLow)
            return at;
        // In the far border the distance to the far edge is kept. In a rect 200 wide with a sprite
        // 64 wide, 195 becomes 59, which is 5 from the end in both.
        if (size - at <= fittedHigh)
            return at - (size - spriteSize);
        if (mode == ImageDrawMode::NineSlice)
        {
            // The stretched middle maps in proportion: with borders of 8, rect width 200 and
            // sprite width 64, 100 is halfway and lands on 32, halfway between 8 and 56.
            const float t = Mathf::InverseInterpolate(fittedLow, size - fittedHigh, at);
            return Mathf::InterpolateClamped(low, spriteSize - high, t);
        }
        // The tiled middle repeats: with the same sizes, 100 is 92 past the border, wraps at 48 to
        // 44, and lands on 52.
        return Mathf::WrapIntoRange(at - fittedLow, spriteSize - low - high) + low;
    };
    return Vector2{axis(local.x, b.x, b.z, a.x, a.z, rect.width, sr.width), axis(local.y, b.y, b.w, a.y, a.w, rect.height, sr.height)};
}

// Cuts a rectangle down to the part a quarter arc has swept about one of its corners, changing
// both arrays in place. Returns false when nothing is left to draw, and the caller must then add
// no vertices. The invert argument asks for a clockwise sweep.
bool Image::CutArc(E::Vector2* positions, E::Vector2* uvs, float fill, bool invert, int32_t corner)
{
    if (fill < 0.001F)
        return false;
    // The angle is measured from the horizontal edge at the corner. From even corners that turns
    // counter-clockwise, from odd ones clockwise, so the flag is flipped for odd corners to keep
    // the visible direction the same.
    if ((corner & 1) == 1)
        invert = !invert;
    if (!invert && fill > 0.999F)
        return true;
    float t = Mathf::ClampToUnitRange(fill);
    // A reversed sweep starts at the vertical edge, so its boundary stands at the remaining angle:
    // a fill of 0.25 puts it at 0.75 of the quarter turn.
    if (invert)
        t = 1.0F - t;
    const float angle = t * 1.5707964F;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Sine and cosine go by value, so the second call starts from the same direction as the first.
    // Cutting both arrays alike keeps the texture in place under the moving edge.
    CutArcCorners(positions, c, s, invert, corner);
    CutArcCorners(uvs, c, s, invert, corner);
    return true;
}

// Takes (c, s) as a ray from the given corner. Dividing by the larger one extends the ray to the
// rectangle's far edge: at 22.5 degrees 0.924 and 0.383 become 1 and 0.414, so it leaves through
// the vertical side at 0.414 of the height. On the exact diagonal both become 1 and it ends in the
// opposite corner.
void Image::CutArcCorners(E::Vector2* p, float c, float s, bool invert, int32_t corner)
{
    const int32_t i0 = corner;
    const int32_t i1 = (corner + 1) % 4;
    const int32_t i2 = (corner + 2) % 4;
    const int32_t i3 = (corner + 3) % 4;
    const auto L = [](float a, float b, float t) { return Mathf::InterpolateClamped(a, b, t); };
    // For odd corners the next corner lies across and the previous one up or down; for even
    // corners it is the reverse. The two branches therefore do the same cut with the neighbours
    // exchanged.
    if ((corner & 1) == 1)
    {
        if (s > c)
        {
            c /= s;
            s = 1.0F;
            if (invert)
            {
                // The opposite corner is read here before the next line overwrites it; the reverse
                // order would lose the far edge.
                p[i1].x = L(p[i0].x, p[i2].x, c);
                p[i2].x = p[i1].x;
            }
        }
        else if (c > s)
        {
            s /= c;
            c = 1.0F;
            if (!invert)
            {
                p[i2].y = L(p[i0].y, p[i2].y, s);
                p[i3].y = p[i2].y;
            }
        }
        else
        {
            c = 1.0F;
            s = 1.0F;
        }
        if (invert)
            p[i1].y = L(p[i0].y, p[i2].y, s);
        else
            p[i3].x = L(p[i0].x, p[i2].x, c);
        return;
    }
    if (c > s)
    {
        s /= c;
        c = 1.0F;
        if (!invert)
        {
            // Less than half of the quarter is kept, so two corners fall together and leave a
            // triangle. Corner 0 of a unit square, not inverted, with a fill of 0.25: corners 1
            // and 2 both end at (1, 0.414), corner 3 stays at (1, 0).
            p[i1].y = L(p[i0].y, p[i2].y, s);
            p[i2].y = p[i1].y;
        }
    }
    else if (s > c)
    {
        c /= s;
        s = 1.0F;
        if (invert)
        {
            p[i2].x = L(p[i0].x, p[i2].x, c);
            p[i3].x = p[i2].x;
        }
    }
    else
    {
        c = 1.0F;
        s = 1.0F;
    }
    // The neighbour on the cut side slides to where the ray ends. With corner 0, not inverted, and
    // a fill of 0.75, corner 1 moves to (0.414, 1) and the other three stay, which leaves a
    // four-sided shape.
    if (invert)
        p[i3].y = L(p[i0].y, p[i2].y, s);
    else
        p[i1].x = L(p[i0].x, p[i2].x, c);
}

Durnex::Class* RegisterImageClass(Durnex::Image* image, Durnex::Class* maskable)
{
    using namespace Durnex;
    // Fields with these flags are not saved: the overriding sprite and the hit threshold exist
    // only while running and have to be set by script.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    // Private fields are stored with the object because they carry this attribute; a new setting
    // that should be saved needs it too.
    const MemberOptions stored{.flags = kFieldPrivate, .attributes = {Attr(serializeField)}};
    ClassBuilder<Image> builder(image, kScriptUINamespace, "Image");
    builder.Parent(maskable).Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Image")));
    builder.Implements(FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "IRaycastLocationFilter"));
    // This interface is added only when the engine image has it, whereas the others are passed on
    // without such a check.
    if (Class* receiver = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "ISerializationCallbackReceiver"))
        builder.Implements(receiver);
    builder.Implements(UIClass(UIClassKind::LayoutSizeSource));
    // The strings are the names the runtime knows the members by, so renaming a stored field here
    // also changes the name its saved data is found under. The source sprite carries a former name
    // for that reason.
    return builder
        .Field("sourceSprite", &Image::sourceSprite,
               {.flags = kFieldPrivate,
                .attributes = {Attr(serializeField), Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString("m_Frame"))}})
        .Field("overridingSprite", &Image::overridingSprite, {.flags = kRunTime})
        .Field("drawMode", &Image::drawMode, stored)
        .Field("keepAspect", &Image::keepAspect, stored)
        .Field("drawCentre", &Image::drawCentre, stored)
        .Field("fillKind", &Image::fillKind, stored)
        .Field("fillFraction", &Image::fillFraction, stored)
        .Field("fillClockwise", &Image::fillClockwise, stored)
        .Field("fillStart", &Image::fillStart, stored)
        .Field("hitAlphaThreshold", &Image::hitAlphaThreshold, {.flags = kRunTime})
        .Constructor<&Image::ctor>()
        .Method<&Image::get_sourceSprite>("get_sourceSprite")
        .Method<&Image::set_sourceSprite>("set_sourceSprite")
        .Method<&Image::get_overridingSprite>("get_overridingSprite")
        .Method<&Image::set_overridingSprite>("set_overridingSprite")
        .Method<&Image::GetActiveSprite>("GetActiveSprite")
        .Method<&Image::get_drawMode>("get_drawMode")
        .Method<&Image::set_drawMode>("set_drawMode")
        .Method<&Image::get_keepAspect>("get_keepAspect")
        .Method<&Image::set_keepAspect>("set_keepAspect")
        .Method<&Image::get_drawCentre>("get_drawCentre")
        .Method<&Image::set_drawCentre>("set_drawCentre")
        .Method<&Image::get_fillKind>("get_fillKind")
        .Method<&Image::set_fillKind>("set_fillKind")
        .Method<&Image::get_fillFraction>("get_fillFraction")
        .Method<&Image::set_fillFraction>("set_fillFraction")
        .Method<&Image::get_fillClockwise>("get_fillClockwise")
        .Method<&Image::set_fillClockwise>("set_fillClockwise")
        .Method<&Image::get_fillStart>("get_fillStart")
        .Method<&Image::set_fillStart>("set_fillStart")
        .Method<&Image::get_hitAlphaThreshold>("get_hitAlphaThreshold")
        .Method<&Image::set_hitAlphaThreshold>("set_hitAlphaThreshold")
        .Method<&Image::HasBorder>("HasBorder")
        .Method<&Image::PixelsPerUnit>("PixelsPerUnit")
        .Method<&Image::GetMainTexture>("GetMainTexture", overridable)
        .Method<&Image::FillVertices>("FillVertices", overridable)
        .Method<&Image::MatchContentSize>("MatchContentSize", overridable)
        .Method<&Image::AcceptsHitAt>("AcceptsHitAt", overridable)
        .Method<&Image::MapToSprite>("MapToSprite")
        .Method<&Image::ComputeHorizontalInput>("ComputeHorizontalInput", overridable)
        .Method<&Image::ComputeVerticalInput>("ComputeVerticalInput", overridable)
        .Method<&Image::GetMinWidth>("GetMinWidth", overridable)
        .Method<&Image::GetPreferredWidth>("GetPreferredWidth", overridable)
        .Method<&Image::GetFlexibleWidth>("GetFlexibleWidth", overridable)
        .Method<&Image::GetMinHeight>("GetMinHeight", overridable)
        .Method<&Image::GetPreferredHeight>("GetPreferredHeight", overridable)
        .Method<&Image::GetFlexibleHeight>("GetFlexibleHeight", overridable)
        .Method<&Image::GetLayoutPriority>("GetLayoutPriority", overridable)
        .Method<&Image::OnBeforeSerialize>("OnBeforeSerialize", overridable)
        .Method<&Image::OnAfterDeserialize>("OnAfterDeserialize", overridable)
        .Build();
}
} // namespace ScriptUI
