#pragma once
// The root of every kit sprite: a textured quad of a given width and height
// in one of three axis planes, placed against the object's origin by an
// anchor and an offset, coloured, textured through a UV rectangle, cut
// (truncation) and clipped, and optionally sized so that one texel covers
// one screen pixel. The quad lives behind ISpriteQuad: a mesh of its own or
// four entries of a sprite manager's shared mesh.
//
// A script component: zero-filled on creation, `ctor` sets the defaults.
// Concrete sprites call Init at the end of their own Awake. The helper
// objects it owns (its own quad, its snapshot, its size callbacks) live on
// the C++ heap and are let go in OnDestroy or, failing that, Finalize.
#include <cstdint>
#include <vector>
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/KitCallbackList.h"
#include "TouchUI/Sprites/ISpriteQuad.h"
#include "TouchUI/Sprites/SpriteGeometry.h"

namespace OrvelEngine
{
class Camera;
class Material;
class Mesh;
class Renderer;
class Texture;
} // namespace OrvelEngine

class OwnSpriteQuad;
class ScreenPlacement;
class SettingsSnapshot;
class SpriteManager;
class SpriteRoot;

// Told of every size change: new width, new height, the sprite.
using SpriteSizeChangedDelegate = KitCallbackList<float, float, SpriteRoot*>;

class SpriteRoot : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in declaration order (see ctor for the defaults).
    bool batched;
    SpriteManager* manager;
    bool inManager;
    int32_t drawOrder;
    bool persistent;
    SpritePlane plane;
    WindingOrder winding;
    float width;
    float height;
    OrvelEngine::Vector2 edgeInset;
    SpriteAnchor anchor;
    bool pixelPerfect;
    bool sizeFromFrame;
    OrvelEngine::Vector2 edgeInsetUV;
    OrvelEngine::Vector2 edgeInsetUVSize;
    SpriteFrame frameData;
    OrvelEngine::Rect frameUVRect;
    OrvelEngine::Vector2 scaleFactor;
    OrvelEngine::Vector2 topLeftOffset;
    OrvelEngine::Vector2 bottomRightOffset;
    OrvelEngine::Vector3 topLeft;
    OrvelEngine::Vector3 bottomRight;
    OrvelEngine::Vector3 fullTopLeft;
    OrvelEngine::Vector3 fullBottomRight;
    OrvelEngine::Vector2 cutTopLeft;
    OrvelEngine::Vector2 cutBottomRight;
    bool truncated;
    Rect3D clipRect3D;
    OrvelEngine::Rect clipArea;
    float leftCutFraction;
    float rightCutFraction;
    float topCutFraction;
    float bottomCutFraction;
    bool clipped;
    bool hasNameSuffix;
    bool uvsReady;
    bool started;
    bool deleted;
    OrvelEngine::Vector3 offset;
    OrvelEngine::Color color;
    ISpriteQuad* spriteQuad;
    OrvelEngine::Vector2 screenSize;
    Durnex::Ref<OrvelEngine::Camera> viewCamera;
    OrvelEngine::Vector2 worldUnitsPerUV;
    OrvelEngine::Vector2 texelsPerUV;
    OrvelEngine::Renderer* meshRenderer;
    float worldPerScreenPixel;
    SpriteSizeChangedDelegate* sizeChangedDelegate;
    // The placement on the same object: it follows the sprite's camera.
    ScreenPlacement* screenPlacement;
    bool hiddenAtStart;
    bool hidden;
    bool exemptFromClipping;
    SettingsSnapshot* editSnapshot;
    OrvelEngine::Vector2 scratchUV;
    OrvelEngine::Mesh* oldMesh;
    SpriteManager* savedManager;
    // The quad this sprite made and owns (a managed quad is its manager's
    // and may be gone before the sprite).
    OwnSpriteQuad* ownQuad;

    // The script constructor: the defaults of a new sprite, then the base's.
    void ctor();
    void SetDefaults();

    // Engine notifications.
    virtual void Awake();
    virtual void Start();
    virtual void Init();
    virtual void Clear();
    virtual void Copy(SpriteRoot* source);
    virtual void ResetUVs();
    virtual void Delete();
    virtual void OnEnable();
    virtual void OnDisable();
    virtual void OnDestroy();
    // The two settings notifications of the editor both mirror the settings.
    void OnValidate() { CaptureSnapshot(); }
    void OnDrawGizmos() { CaptureSnapshot(); }
    void Finalize() override;

    // Geometry and size.
    virtual void SetSize(float w, float h);
    void RecomputeSize();
    void SetSizeInPixels(float w, float h);
    OrvelEngine::Vector2 GetScreenSize() const;
    void SetOffset(OrvelEngine::Vector3 v);
    void SetAnchor(SpriteAnchor a);
    SpriteAnchor get_Anchor() const { return anchor; }
    void set_Anchor(SpriteAnchor a) { SetAnchor(a); }
    void set_plane(SpritePlane p);
    void set_winding(WindingOrder w);
    OrvelEngine::Vector3 get_FullTopLeft();
    OrvelEngine::Vector3 get_FullBottomRight();
    OrvelEngine::Vector3 get_TopLeft();
    OrvelEngine::Vector3 get_BottomRight();
    // Four vertices: the quad's array (managed) or read back from the mesh.
    std::vector<OrvelEngine::Vector3> GetVertices();
    OrvelEngine::Vector3 CenterOfQuad();

    // Truncation and clipping.
    virtual void CutRight(float pct);
    virtual void CutLeft(float pct);
    virtual void CutTop(float pct);
    virtual void CutBottom(float pct);
    virtual void Uncut();
    virtual void RemoveClipping();
    virtual Rect3D get_ClipArea();
    virtual void set_ClipArea(Rect3D r);
    virtual bool get_ClipOn();
    virtual void set_ClipOn(bool value);

    // UVs and textures.
    void SetFrame(const SpriteFrame& f);
    void SetUVs(OrvelEngine::Rect uvs);
    void SetUVsFromPixels(OrvelEngine::Rect px);
    OrvelEngine::Rect GetUVs() const { return frameUVRect; }
    OrvelEngine::Vector2 GetPixelSize() const;
    OrvelEngine::Vector2 PixelSizeToUV(OrvelEngine::Vector2 px) const;
    OrvelEngine::Vector2 PixelSizeToUV(int32_t x, int32_t y) const;
    OrvelEngine::Vector2 PixelPointToUV(OrvelEngine::Vector2 p) const;
    OrvelEngine::Vector2 PixelPointToUV(int32_t x, int32_t y) const;
    void RefreshTexelScale(int32_t textureWidth, int32_t textureHeight);
    void RefreshTexelScale(OrvelEngine::Texture* texture);
    virtual void RefreshPixelToUV();
    virtual void SetTexture(OrvelEngine::Texture* texture);
    void SetMaterial(OrvelEngine::Material* material);
    void SetEdgeInset(OrvelEngine::Vector2 px);
    void SetEdgeInset(float x, float y) { SetEdgeInset(OrvelEngine::Vector2{x, y}); }
    void SetEdgeInset();
    virtual void PushUVs();

    // Colour and visibility.
    virtual void SetColor(OrvelEngine::Color c);
    OrvelEngine::Color get_Color() const { return color; }
    void ApplyColor(OrvelEngine::Color c) { SetColor(c); }
    virtual void Hide(bool h);
    bool IsHidden() const { return hidden; }

    // Camera.
    virtual void AttachCamera(OrvelEngine::Camera* camera);
    OrvelEngine::Camera* get_ViewCamera() const { return viewCamera.Get(); }
    void set_ViewCamera(OrvelEngine::Camera* camera);
    void RefreshForCamera() { AttachCamera(viewCamera.Get()); }
    void UpdateCamera() { AttachCamera(viewCamera.Get()); }

    // Mesh and manager.
    bool get_batched() const { return batched; }
    void set_batched(bool value);
    bool get_started() const { return started; }
    ISpriteQuad* get_spriteQuad() const { return spriteQuad; }
    void set_quad(ISpriteQuad* quad);
    void CreateOwnMesh();
    void DestroyOwnMesh();
    void set_drawOrder(int32_t value);
    bool get_inManager() const { return inManager; }
    void set_inManager(bool value) { inManager = value; }
    void AddSizeChangedDelegate(SpriteSizeChangedDelegate::Entry entry);
    void RemoveSizeChangedDelegate(SpriteSizeChangedDelegate::Entry entry);
    void SetSizeChangedDelegate(SpriteSizeChangedDelegate::Entry entry);

    virtual void CaptureSnapshot();

    // Second names of three members (see TouchUI/KitAliases.h).
    void FitSizeToFrame() { RecomputeSize(); }
    void SetFrameUVs(OrvelEngine::Rect uvs) { SetUVs(uvs); }
    void ReapplyUVInset() { SetEdgeInset(); }
    void CopyFrom(SpriteRoot* source) { Copy(source); }

    // What subclasses supply: told after SetTexture and SetMaterial changed
    // the texture.
    virtual void TextureChanged() {}

protected:
    // The snapshot kind of this sprite class (richer sprites add settings).
    virtual SettingsSnapshot* NewSnapshot();

private:
    void CalcEdges();
    void BuildQuadXY();
    void BuildQuadXZ();
    void BuildQuadYZ();
    void UpdateWorldUnitsPerUV();
    OwnSpriteQuad* OwnQuad() const;
    void ReleaseHeapParts();
};
