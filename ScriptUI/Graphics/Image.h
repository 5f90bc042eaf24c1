#pragma once
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptUI/Graphics/UIMaskableGraphic.h"
#include "ScriptUI/Layout/ILayoutSizeSource.h"

// OrvelEngine.UI.Image ("UI/Image"): the sprite graphic. It lays its active
// sprite (the overriding sprite while that is live, else the source sprite)
// into its rect stretched, nine-sliced, tiled or partly filled along an axis
// or an arc, and sizes its rect to the sprite on request. With a hit alpha
// threshold below 1, pointers pass through where the sprite is more
// transparent than the threshold.
namespace ScriptUI
{
enum class ImageDrawMode : int32_t
{
    Stretch = 0,
    NineSlice = 1,
    Tile = 2,
    Fill = 3,
};
enum class ImageFillKind : int32_t
{
    AlongX = 0,
    AlongY = 1,
    Arc90 = 2,
    Arc180 = 3,
    Arc360 = 4,
};

class Image : public UIMaskableGraphic, public E::IRaycastLocationFilter, public ILayoutSizeSource
{
public:
    Ref<E::Sprite> sourceSprite;
    Ref<E::Sprite> overridingSprite;
    int32_t drawMode;
    bool keepAspect;
    bool drawCentre;
    int32_t fillKind;
    float fillFraction;
    bool fillClockwise;
    int32_t fillStart;
    float hitAlphaThreshold;

    void ctor();

    Ref<E::Sprite> get_sourceSprite() { return sourceSprite; }
    void set_sourceSprite(Ref<E::Sprite> value);
    Ref<E::Sprite> get_overridingSprite() { return overridingSprite; }
    void set_overridingSprite(Ref<E::Sprite> value);
    Ref<E::Sprite> GetActiveSprite();
    int32_t get_drawMode() { return drawMode; }
    void set_drawMode(int32_t value);
    bool get_keepAspect() { return keepAspect; }
    void set_keepAspect(bool value);
    bool get_drawCentre() { return drawCentre; }
    void set_drawCentre(bool value);
    int32_t get_fillKind() { return fillKind; }
    // A new kind starts its fill from position 0.
    void set_fillKind(int32_t value);
    float get_fillFraction() { return fillFraction; }
    // Clamped to 0..1 before it is stored.
    void set_fillFraction(float value);
    bool get_fillClockwise() { return fillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillStart() { return fillStart; }
    void set_fillStart(int32_t value);
    float get_hitAlphaThreshold() { return hitAlphaThreshold; }
    void set_hitAlphaThreshold(float value) { hitAlphaThreshold = value; }

    bool HasBorder();
    // Source sprite pixels per unit over the canvas's reference pixels per unit.
    float PixelsPerUnit();

    Ref<E::Texture> GetMainTexture() override;
    void FillVertices(Ref<VertexList> vertices) override;
    void MatchContentSize() override;

    // Layout sizes: the sprite's size in canvas units as the preferred size
    // (its minimum size when sliced or tiled); no minimum, not flexible.
    void ComputeHorizontalInput() override {}
    void ComputeVerticalInput() override {}
    float GetMinWidth() override { return 0.0F; }
    float GetPreferredWidth() override;
    float GetFlexibleWidth() override { return -1.0F; }
    float GetMinHeight() override { return 0.0F; }
    float GetPreferredHeight() override;
    float GetFlexibleHeight() override { return -1.0F; }
    int32_t GetLayoutPriority() override { return 0; }

    // The sprite's alpha under the point against the threshold; a texture
    // that cannot be read logs an error and counts as a hit.
    bool AcceptsHitAt(E::Vector2 screenPoint, Ref<E::Camera> eventCamera) override;
    // A point of the rect, from its lower-left corner, in sprite pixels.
    E::Vector2 MapToSprite(E::Vector2 local, E::Rect rect);

    void OnBeforeSerialize() {}
    // Fill starts the kind has no use for go back to 0; the fraction to 0..1.
    void OnAfterDeserialize();

    // (x0, y0, x1, y1): the part of the rect the sprite's visible pixels cover.
    E::Vector4 DrawingDimensions(bool preserveAspect);
    void FillStretched(Ref<VertexList> vertices, bool preserveAspect);
    void FillNineSlice(Ref<VertexList> vertices);
    void FillTiled(Ref<VertexList> vertices);
    void FillPartial(Ref<VertexList> vertices, bool preserveAspect);

    // Both borders of an axis scaled down together when the rect is smaller than they are.
    static E::Vector4 FitBorders(E::Vector4 border, E::Rect rect);
    // Cuts the quad to the fan of the fill around the given corner; false: nothing to draw.
    static bool CutArc(E::Vector2* positions, E::Vector2* uvs, float fill, bool invert, int32_t corner);
    static void CutArcCorners(E::Vector2* points, float c, float s, bool invert, int32_t corner);

    static constexpr int32_t kTileLimit = 100;
};

Durnex::Class* RegisterImageClass(Durnex::Image* image, Durnex::Class* maskable);
} // namespace ScriptUI
