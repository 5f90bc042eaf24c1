#include "TouchUI/Sprites/SpriteRoot.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/OwnSpriteQuad.h"
#include "TouchUI/Sprites/SettingsSnapshot.h"
#include "TouchUI/Sprites/SharedSpriteQuad.h"
#include "TouchUI/Sprites/SpriteLiterals.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Sprites/SpriteManager.h"

using namespace OrvelEngine;

namespace
{
float Clamp01(float value)
{
    return std::min(1.0F, std::max(0.0F, value));
}
float Lerp01(float from, float to, float t)
{
    return from + (to - from) * Clamp01(t);
}
bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

void SpriteRoot::ctor()
{
    SetDefaults();
    DurnexBehaviour::ctor();
}

void SpriteRoot::SetDefaults()
{
    winding = WindingOrder::Clockwise;
    anchor = SpriteAnchor::TextureOffset;
    frameData = SpriteFrame::Default();
    scaleFactor = frameData.scaleFactor;
    topLeftOffset = frameData.topLeftOffset;
    bottomRightOffset = frameData.bottomRightOffset;
    cutTopLeft = Vector2{1.0F, 1.0F};
    cutBottomRight = Vector2{1.0F, 1.0F};
    leftCutFraction = rightCutFraction = topCutFraction = bottomCutFraction = 1.0F;
    color = Color::get_white();
}

// --- Lifecycle ---------------------------------------------------------------

void SpriteRoot::Awake()
{
    screenSize = Vector2{0.0F, 0.0F};
    hasNameSuffix = EndsWith(SpriteScriptCalls::ObjectName(*this), KitLiterals::kClonedObjectSuffix);
    if (batched)
    {
        if (SpriteScriptCalls::IsLive(manager))
            manager->AddSprite(this);
        else
            SpriteScriptCalls::LogError(std::string(KitLiterals::kManagedSpriteWithoutManagerBefore) + SpriteScriptCalls::ObjectName(*this) +
                            KitLiterals::kManagedSpriteWithoutManagerAfter);
        return;
    }
    MeshFilter* filter = SpriteScriptCalls::GetMeshFilter(*this);
    if (SpriteScriptCalls::IsLive(filter))
    {
        oldMesh = SpriteScriptCalls::FilterSharedMesh(filter);
        SpriteScriptCalls::SetFilterSharedMesh(filter, nullptr);
    }
    CreateOwnMesh();
}

void SpriteRoot::Init()
{
    screenPlacement = GetComponent<ScreenPlacement>().Get();
    if (SpriteScriptCalls::IsLive(screenPlacement))
        screenPlacement->AttachCamera(viewCamera.Get());
    if (spriteQuad != nullptr)
    {
        if (persistent && !batched)
            if (OwnSpriteQuad* own = OwnQuad())
                SpriteScriptCalls::DontDestroyOnLoad(own->get_mesh());
        if (SpriteScriptCalls::IsLive(spriteQuad->get_texture()))
            RefreshTexelScale(spriteQuad->get_texture());
        spriteQuad->Init();
    }
    if (!SpriteScriptCalls::IsPlaying())
        UpdateWorldUnitsPerUV();
}

void SpriteRoot::Start()
{
    started = true;
    if (batched && spriteQuad != nullptr)
        Init();
    if (!batched && SpriteScriptCalls::IsPlaying())
    {
        // A clone's old mesh is the original's.
        if (!hasNameSuffix && SpriteScriptCalls::IsLive(oldMesh))
            SpriteScriptCalls::Destroy(oldMesh);
        oldMesh = nullptr;
    }
    if (persistent)
    {
        SpriteScriptCalls::KeepObjectAcrossLoads(*this);
        if (OwnSpriteQuad* own = OwnQuad())
            own->KeepMeshAcrossLoads();
    }
    if (spriteQuad == nullptr && !batched)
        CreateOwnMesh();
    UpdateWorldUnitsPerUV();
    if (spriteQuad != nullptr && SpriteScriptCalls::IsLive(spriteQuad->get_texture()))
        RefreshTexelScale(spriteQuad->get_texture());
    if (viewCamera == nullptr)
        viewCamera = SpriteScriptCalls::MainCamera();
    AttachCamera(viewCamera.Get());
    if (clipped)
        PushUVs();
    if (hiddenAtStart)
        Hide(true);
}

void SpriteRoot::OnEnable()
{
    if (batched && SpriteScriptCalls::IsLive(manager) && started)
    {
        // Taking a quad again re-initialises it; the frame shown stays.
        const SpriteFrame shown = frameData;
        manager->AddSprite(this);
        frameData = shown;
        frameUVRect = frameData.uvs;
        SetEdgeInset();
    }
    else if (SpriteScriptCalls::IsLive(savedManager))
        savedManager->AddSprite(this);
}

void SpriteRoot::OnDisable()
{
    if (batched && SpriteScriptCalls::IsLive(manager))
    {
        savedManager = manager;
        manager->RemoveSprite(this);
    }
}

void SpriteRoot::OnDestroy()
{
    if (batched && SpriteScriptCalls::IsLive(manager))
        manager->ForgetSprite(this);
    Delete();
    ReleaseHeapParts();
}

void SpriteRoot::Finalize()
{
    ReleaseHeapParts();
}

void SpriteRoot::ReleaseHeapParts()
{
    if (spriteQuad == ownQuad)
        spriteQuad = nullptr;
    delete ownQuad;
    ownQuad = nullptr;
    delete editSnapshot;
    editSnapshot = nullptr;
    delete sizeChangedDelegate;
    sizeChangedDelegate = nullptr;
}

void SpriteRoot::Delete()
{
    deleted = true;
    if (!batched && SpriteScriptCalls::IsPlaying())
        if (OwnSpriteQuad* own = OwnQuad())
        {
            SpriteScriptCalls::Destroy(own->mesh);
            own->set_mesh(nullptr);
        }
}

void SpriteRoot::Clear()
{
    SetColor(Color::get_white());
    offset = Vector3{0.0F, 0.0F, 0.0F};
}

void SpriteRoot::Copy(SpriteRoot* s)
{
    if (s == nullptr)
        return;
    if (!batched)
    {
        OwnSpriteQuad* own = OwnQuad();
        if (own != nullptr && s->spriteQuad != nullptr)
            own->set_material(s->spriteQuad->get_material());
        // A source that never woke has no renderer, so no material to give.
        else if (!s->batched && SpriteScriptCalls::IsLive(s->meshRenderer) && SpriteScriptCalls::IsLive(meshRenderer))
            SpriteScriptCalls::SetRendererSharedMaterial(meshRenderer, SpriteScriptCalls::RendererSharedMaterial(s->meshRenderer));
    }
    drawOrder = s->drawOrder;
    if (SpriteScriptCalls::IsLive(s->viewCamera.Get()))
        AttachCamera(s->viewCamera.Get());
    if (viewCamera == nullptr)
        viewCamera = SpriteScriptCalls::MainCamera();
    if (spriteQuad != nullptr)
    {
        if (spriteQuad->get_texture() != nullptr)
            RefreshTexelScale(spriteQuad->get_texture());
        else if (!batched)
            if (OwnSpriteQuad* own = OwnQuad())
            {
                own->set_material(SpriteScriptCalls::RendererSharedMaterial(meshRenderer));
                RefreshTexelScale(own->get_texture());
            }
    }
    plane = s->plane;
    winding = s->winding;
    offset = s->offset;
    anchor = s->anchor;
    edgeInset = s->edgeInset;
    sizeFromFrame = s->sizeFromFrame;
    pixelPerfect = s->pixelPerfect;
    exemptFromClipping = s->exemptFromClipping;
    frameUVRect = s->frameUVRect;
    scaleFactor = s->scaleFactor;
    topLeftOffset = s->topLeftOffset;
    bottomRightOffset = s->bottomRightOffset;
    width = s->width;
    height = s->height;
    SetColor(s->color);
}

// --- Geometry ----------------------------------------------------------------

void SpriteRoot::CalcEdges()
{
    const float w = width, h = height;
    float left = topLeft.x, top = topLeft.y, right = bottomRight.x, bottom = bottomRight.y;
    switch (anchor)
    {
        case SpriteAnchor::UpperLeft: left = 0; top = 0; right = w; bottom = -h; break;
        case SpriteAnchor::UpperCenter: left = -w / 2; top = 0; right = w / 2; bottom = -h; break;
        case SpriteAnchor::UpperRight: left = -w; top = 0; right = 0; bottom = -h; break;
        case SpriteAnchor::MiddleLeft: left = 0; top = h / 2; right = w; bottom = -h / 2; break;
        case SpriteAnchor::MiddleCenter: left = -w / 2; top = h / 2; right = w / 2; bottom = -h / 2; break;
        case SpriteAnchor::MiddleRight: left = -w; top = h / 2; right = 0; bottom = -h / 2; break;
        case SpriteAnchor::LowerLeft: left = 0; top = h; right = w; bottom = 0; break;
        case SpriteAnchor::LowerCenter: left = -w / 2; top = h; right = w / 2; bottom = 0; break;
        case SpriteAnchor::LowerRight: left = -w; top = h; right = 0; bottom = 0; break;
        case SpriteAnchor::TextureOffset:
            left = w * scaleFactor.x * topLeftOffset.x;
            top = h * scaleFactor.y * topLeftOffset.y;
            right = w * scaleFactor.x * bottomRightOffset.x;
            bottom = h * scaleFactor.y * bottomRightOffset.y;
            break;
    }
    fullTopLeft = Vector3{left, top, 0.0F} + offset;
    fullBottomRight = Vector3{right, bottom, 0.0F} + offset;

    if (truncated)
    {
        left = right - (right - left) * cutTopLeft.x;
        top = bottom - (bottom - top) * cutTopLeft.y;
        right = left - (left - right) * cutBottomRight.x;
        bottom = top - (top - bottom) * cutBottomRight.y;
    }

    if (clipped && right - left != 0.0F && top - bottom != 0.0F)
    {
        Rect clip = clipArea;
        clip.x -= offset.x;
        clip.y -= offset.y;
        const float l0 = left, r0 = right, t0 = top, b0 = bottom;
        if (left < clip.get_minX())
        {
            leftCutFraction = 1.0F - (clip.get_minX() - l0) / (r0 - l0);
            left = std::clamp(clip.get_minX(), l0, r0);
            if (leftCutFraction <= 0.0F)
                left = right = clip.get_minX();
        }
        else
            leftCutFraction = 1.0F;
        if (right > clip.get_maxX())
        {
            rightCutFraction = (clip.get_maxX() - l0) / (r0 - l0);
            right = std::clamp(clip.get_maxX(), l0, r0);
            if (rightCutFraction <= 0.0F)
                left = right = clip.get_maxX();
        }
        else
            rightCutFraction = 1.0F;
        if (top > clip.get_maxY())
        {
            topCutFraction = (clip.get_maxY() - b0) / (t0 - b0);
            top = std::clamp(clip.get_maxY(), b0, t0);
            if (topCutFraction <= 0.0F)
                top = bottom = clip.get_maxY();
        }
        else
            topCutFraction = 1.0F;
        if (bottom < clip.get_minY())
        {
            bottomCutFraction = 1.0F - (clip.get_minY() - b0) / (t0 - b0);
            bottom = std::clamp(clip.get_minY(), b0, t0);
            if (bottomCutFraction <= 0.0F)
                top = bottom = clip.get_minY();
        }
        else
            bottomCutFraction = 1.0F;
    }

    // The counter-clockwise quad is mirrored in x: the triangles never change.
    if (winding == WindingOrder::CounterClockwise)
    {
        left = -left;
        right = -right;
    }
    topLeft = Vector3{left, top, 0.0F};
    bottomRight = Vector3{right, bottom, 0.0F};
}

void SpriteRoot::BuildQuadXY()
{
    CalcEdges();
    Vector3* v = spriteQuad->get_vertices();
    const Vector3 o = offset;
    v[0] = Vector3{o.x + topLeft.x, o.y + topLeft.y, o.z};
    v[1] = Vector3{o.x + topLeft.x, o.y + bottomRight.y, o.z};
    v[2] = Vector3{o.x + bottomRight.x, o.y + bottomRight.y, o.z};
    v[3] = Vector3{o.x + bottomRight.x, o.y + topLeft.y, o.z};
    spriteQuad->PushVertices();
}

void SpriteRoot::BuildQuadXZ()
{
    CalcEdges();
    Vector3* v = spriteQuad->get_vertices();
    const Vector3 o = offset;
    v[0] = Vector3{o.x + topLeft.x, o.y, o.z + topLeft.y};
    v[1] = Vector3{o.x + topLeft.x, o.y, o.z + bottomRight.y};
    v[2] = Vector3{o.x + bottomRight.x, o.y, o.z + bottomRight.y};
    v[3] = Vector3{o.x + bottomRight.x, o.y, o.z + topLeft.y};
    spriteQuad->PushVertices();
}

void SpriteRoot::BuildQuadYZ()
{
    CalcEdges();
    Vector3* v = spriteQuad->get_vertices();
    const Vector3 o = offset;
    v[0] = Vector3{o.x, o.y + topLeft.y, o.z + topLeft.x};
    v[1] = Vector3{o.x, o.y + bottomRight.y, o.z + topLeft.x};
    v[2] = Vector3{o.x, o.y + bottomRight.y, o.z + bottomRight.x};
    v[3] = Vector3{o.x, o.y + topLeft.y, o.z + bottomRight.x};
    spriteQuad->PushVertices();
}

void SpriteRoot::UpdateWorldUnitsPerUV()
{
    const Rect f = frameData.uvs;
    if (f.width == 0.0F || f.height == 0.0F || (f.x == 1.0F && f.y == 1.0F))
        worldUnitsPerUV = Vector2{0.0F, 0.0F};
    else
        worldUnitsPerUV = Vector2{width / f.width, height / f.height};
}

void SpriteRoot::SetSize(float w, float h)
{
    if (spriteQuad == nullptr)
        return;
    // A side that is not a finite number (a script's division by zero, a
    // damaged scene) would put the quad's vertices, the control's collider
    // and every layout made from them nowhere: it takes no room instead.
    if (!std::isfinite(w) || !std::isfinite(h))
    {
        SpriteScriptCalls::LogError(std::string(SpriteLiterals::kUnusableSizeBefore) + SpriteScriptCalls::ObjectName(*this) +
                                    SpriteLiterals::kUnusableSizeAfter);
        w = std::isfinite(w) ? w : 0.0F;
        h = std::isfinite(h) ? h : 0.0F;
    }
    width = w;
    height = h;
    UpdateWorldUnitsPerUV();
    switch (plane)
    {
        case SpritePlane::XY: BuildQuadXY(); break;
        case SpritePlane::XZ: BuildQuadXZ(); break;
        case SpritePlane::YZ: BuildQuadYZ(); break;
    }
    if (sizeChangedDelegate != nullptr)
        sizeChangedDelegate->Invoke(width, height, this);
}

void SpriteRoot::RecomputeSize()
{
    // A frame of no width or height still gets a (tiny) quad of its own
    // instead of a degenerate one.
    if (frameUVRect.width == 0.0F)
        frameUVRect.width = 1e-7F;
    if (frameUVRect.height == 0.0F)
        frameUVRect.height = 1e-7F;
    if (frameData.uvs.width == 0.0F)
        frameData.uvs.width = 1e-7F;
    if (frameData.uvs.height == 0.0F)
        frameData.uvs.height = 1e-7F;
    float w = width, h = height;
    if (pixelPerfect)
    {
        w = worldPerScreenPixel * frameData.uvs.width * texelsPerUV.x;
        h = worldPerScreenPixel * frameData.uvs.height * texelsPerUV.y;
    }
    else if (sizeFromFrame && worldUnitsPerUV.x != 0.0F && worldUnitsPerUV.y != 0.0F)
    {
        w = frameData.uvs.width * worldUnitsPerUV.x;
        h = frameData.uvs.height * worldUnitsPerUV.y;
    }
    SetSize(w, h);
}

void SpriteRoot::SetSizeInPixels(float w, float h)
{
    SetSize(w * worldPerScreenPixel, h * worldPerScreenPixel);
}

Vector2 SpriteRoot::GetScreenSize() const
{
    return Vector2{width / worldPerScreenPixel, height / worldPerScreenPixel};
}

void SpriteRoot::SetOffset(Vector3 v)
{
    offset = v;
    SetSize(width, height);
}

void SpriteRoot::SetAnchor(SpriteAnchor a)
{
    anchor = a;
    SetSize(width, height);
}

void SpriteRoot::set_plane(SpritePlane p)
{
    plane = p;
    SetSize(width, height);
}

void SpriteRoot::set_winding(WindingOrder w)
{
    winding = w;
    if (!batched)
        if (OwnSpriteQuad* own = OwnQuad())
            own->SetWindingOrder(w);
}

Vector3 SpriteRoot::get_FullTopLeft()
{
    if (!started)
        Start();
    return fullTopLeft;
}

Vector3 SpriteRoot::get_FullBottomRight()
{
    if (!started)
        Start();
    return fullBottomRight;
}

Vector3 SpriteRoot::get_TopLeft()
{
    return spriteQuad != nullptr ? spriteQuad->get_vertices()[0] : Vector3{0.0F, 0.0F, 0.0F};
}

Vector3 SpriteRoot::get_BottomRight()
{
    return spriteQuad != nullptr ? spriteQuad->get_vertices()[2] : Vector3{0.0F, 0.0F, 0.0F};
}

std::vector<Vector3> SpriteRoot::GetVertices()
{
    if (spriteQuad == nullptr)
        return {};
    if (OwnSpriteQuad* own = OwnQuad())
        return SpriteScriptCalls::MeshGetVertices(own->get_mesh());
    const Vector3* v = spriteQuad->get_vertices();
    return std::vector<Vector3>(v, v + 4);
}

Vector3 SpriteRoot::CenterOfQuad()
{
    if (spriteQuad == nullptr)
        return Vector3{0.0F, 0.0F, 0.0F};
    const Vector3 a = spriteQuad->get_vertices()[0];
    const Vector3 c = spriteQuad->get_vertices()[2];
    switch (plane)
    {
        case SpritePlane::XY: return Vector3{a.x + (c.x - a.x) * 0.5F, a.y - (a.y - c.y) * 0.5F, offset.z};
        case SpritePlane::XZ: return Vector3{a.x + (c.x - a.x) * 0.5F, offset.y, a.z - (a.z - c.z) * 0.5F};
        case SpritePlane::YZ: return Vector3{offset.x, a.y - (a.y - c.y) * 0.5F, a.z - (a.z - c.z) * 0.5F};
    }
    return Vector3{0.0F, 0.0F, 0.0F};
}

// --- Truncation and clipping ---------------------------------------------------

void SpriteRoot::CutRight(float pct)
{
    pct = Clamp01(pct);
    cutTopLeft.x = 1.0F;
    cutBottomRight.x = pct;
    if (pct == 1.0F && cutTopLeft.y == 1.0F && cutBottomRight.y == 1.0F)
        return Uncut();
    truncated = true;
    PushUVs();
    RecomputeSize();
}

void SpriteRoot::CutLeft(float pct)
{
    pct = Clamp01(pct);
    cutTopLeft.x = pct;
    cutBottomRight.x = 1.0F;
    if (pct == 1.0F && cutTopLeft.y == 1.0F && cutBottomRight.y == 1.0F)
        return Uncut();
    truncated = true;
    PushUVs();
    RecomputeSize();
}

void SpriteRoot::CutTop(float pct)
{
    pct = Clamp01(pct);
    cutTopLeft.y = pct;
    cutBottomRight.y = 1.0F;
    if (pct == 1.0F && cutTopLeft.x == 1.0F && cutBottomRight.x == 1.0F)
        return Uncut();
    truncated = true;
    PushUVs();
    RecomputeSize();
}

void SpriteRoot::CutBottom(float pct)
{
    pct = Clamp01(pct);
    cutTopLeft.y = 1.0F;
    cutBottomRight.y = pct;
    if (pct == 1.0F && cutTopLeft.x == 1.0F && cutBottomRight.x == 1.0F)
        return Uncut();
    truncated = true;
    PushUVs();
    RecomputeSize();
}

void SpriteRoot::Uncut()
{
    cutTopLeft = Vector2{1.0F, 1.0F};
    cutBottomRight = Vector2{1.0F, 1.0F};
    truncated = false;
    frameUVRect = frameData.uvs;
    SetEdgeInset();
    RecomputeSize();
}

void SpriteRoot::RemoveClipping()
{
    if (exemptFromClipping)
        return;
    leftCutFraction = rightCutFraction = topCutFraction = bottomCutFraction = 1.0F;
    clipped = false;
    frameUVRect = frameData.uvs;
    SetEdgeInset();
    RecomputeSize();
}

Rect3D SpriteRoot::get_ClipArea()
{
    return clipRect3D;
}

void SpriteRoot::set_ClipArea(Rect3D r)
{
    if (exemptFromClipping)
        return;
    clipRect3D = r;
    const Rect3D local = Rect3D::MultFast(r, SpriteScriptCalls::WorldToLocal(*this));
    clipArea = Rect::FromMinMax(local.bottomLeft.x, local.bottomLeft.y, local.topRight.x, local.topLeft.y);
    clipped = true;
    RecomputeSize();
    PushUVs();
    if (leftCutFraction == 1.0F && rightCutFraction == 1.0F && topCutFraction == 1.0F && bottomCutFraction == 1.0F)
        clipped = false;
}

bool SpriteRoot::get_ClipOn()
{
    return clipped;
}

void SpriteRoot::set_ClipOn(bool value)
{
    if (exemptFromClipping)
        return;
    if (value && !clipped)
    {
        clipped = true;
        RecomputeSize();
    }
    else if (!value && clipped)
        RemoveClipping();
}

// --- UVs and textures --------------------------------------------------------

void SpriteRoot::ResetUVs()
{
    frameUVRect = frameData.uvs;
}

void SpriteRoot::SetFrame(const SpriteFrame& f)
{
    frameData = f;
    frameUVRect = f.uvs;
    SetEdgeInset(edgeInset);
    if (sizeFromFrame || pixelPerfect)
        RecomputeSize();
}

void SpriteRoot::SetUVs(Rect uvs)
{
    frameData.uvs = uvs;
    frameUVRect = uvs;
    SetEdgeInset();
    if (!SpriteScriptCalls::IsPlaying())
        UpdateWorldUnitsPerUV();
    if (sizeFromFrame || pixelPerfect)
        RecomputeSize();
}

void SpriteRoot::SetUVsFromPixels(Rect px)
{
    // Truncated as script code converts: NaN gives 0 and coordinates past the
    // int range stand at its ends, whatever a script or a saved sprite holds.
    using OrvelEngine::SaturatingToInt;
    const Vector2 lowerLeft = PixelPointToUV(SaturatingToInt(px.get_minX()), SaturatingToInt(px.get_maxY()));
    const Vector2 upperRight = PixelPointToUV(SaturatingToInt(px.get_maxX()), SaturatingToInt(px.get_minY()));
    scratchUV = upperRight;
    frameUVRect = Rect::FromMinMax(lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y);
    frameData.uvs = frameUVRect;
    SetEdgeInset(edgeInset);
    if (sizeFromFrame || pixelPerfect)
        RecomputeSize();
}

Vector2 SpriteRoot::GetPixelSize() const
{
    return Vector2{frameUVRect.width * texelsPerUV.x, frameUVRect.height * texelsPerUV.y};
}

Vector2 SpriteRoot::PixelSizeToUV(Vector2 px) const
{
    if (texelsPerUV.x == 0.0F || texelsPerUV.y == 0.0F)
        return Vector2{0.0F, 0.0F};
    return Vector2{px.x / texelsPerUV.x, px.y / texelsPerUV.y};
}

Vector2 SpriteRoot::PixelSizeToUV(int32_t x, int32_t y) const
{
    return PixelSizeToUV(Vector2{static_cast<float>(x), static_cast<float>(y)});
}

// Pixel rows count down from the top of the texture, UV rows up from the bottom.
Vector2 SpriteRoot::PixelPointToUV(Vector2 p) const
{
    const float w = texelsPerUV.x, h = texelsPerUV.y;
    if (w == 0.0F || h == 0.0F)
        return Vector2{0.0F, 0.0F};
    return Vector2{p.x / w, (h - p.y - 1.0F) / h};
}

Vector2 SpriteRoot::PixelPointToUV(int32_t x, int32_t y) const
{
    return PixelPointToUV(Vector2{static_cast<float>(x), static_cast<float>(y)});
}

// Keeps the local size of one texel across a texture change.
void SpriteRoot::RefreshTexelScale(int32_t textureWidth, int32_t textureHeight)
{
    const Vector2 old = texelsPerUV;
    texelsPerUV = Vector2{static_cast<float>(textureWidth), static_cast<float>(textureHeight)};
    const float uvWidth = frameData.uvs.width, uvHeight = frameData.uvs.height;
    if (uvWidth != 0.0F && uvHeight != 0.0F && old.x != 0.0F && old.y != 0.0F)
        worldUnitsPerUV = Vector2{width / (old.x * uvWidth) * static_cast<float>(textureWidth),
                                  height / (old.y * uvHeight) * static_cast<float>(textureHeight)};
}

void SpriteRoot::RefreshTexelScale(Texture* texture)
{
    if (!SpriteScriptCalls::IsLive(texture))
        return;
    RefreshTexelScale(SpriteScriptCalls::TextureWidth(texture), SpriteScriptCalls::TextureHeight(texture));
}

void SpriteRoot::RefreshPixelToUV()
{
    Material* material = nullptr;
    if (batched)
        material = spriteQuad != nullptr ? spriteQuad->get_material() : nullptr;
    else if (SpriteScriptCalls::IsLive(meshRenderer))
        material = SpriteScriptCalls::RendererSharedMaterial(meshRenderer);
    if (!SpriteScriptCalls::IsLive(material))
        return;
    Texture* texture = SpriteScriptCalls::MaterialMainTexture(material);
    if (SpriteScriptCalls::IsLive(texture))
        RefreshTexelScale(texture);
}

void SpriteRoot::SetTexture(Texture* texture)
{
    if (batched || !SpriteScriptCalls::IsLive(meshRenderer))
        return;
    SpriteScriptCalls::SetMaterialMainTexture(SpriteScriptCalls::RendererOwnMaterial(meshRenderer), texture);
    RefreshTexelScale(texture);
    TextureChanged();
}

void SpriteRoot::SetMaterial(Material* material)
{
    if (batched || !SpriteScriptCalls::IsLive(meshRenderer))
        return;
    SpriteScriptCalls::SetRendererSharedMaterial(meshRenderer, material);
    RefreshTexelScale(SpriteScriptCalls::MaterialMainTexture(material));
    TextureChanged();
}

// Bleed compensation: insets the current UV rectangle by the amount on every
// side (callers wanting it relative to the frame copy the frame in first).
void SpriteRoot::SetEdgeInset(Vector2 px)
{
    edgeInset = px;
    edgeInsetUV = PixelSizeToUV(px);
    edgeInsetUVSize = edgeInsetUV * -2.0F;
    frameUVRect.x += edgeInsetUV.x;
    frameUVRect.y += edgeInsetUV.y;
    frameUVRect.set_maxX(frameUVRect.get_maxX() + edgeInsetUVSize.x);
    frameUVRect.set_maxY(frameUVRect.get_maxY() + edgeInsetUVSize.y);
    PushUVs();
}

void SpriteRoot::SetEdgeInset()
{
    SetEdgeInset(edgeInset);
}

void SpriteRoot::PushUVs()
{
    scaleFactor = frameData.scaleFactor;
    topLeftOffset = frameData.topLeftOffset;
    bottomRightOffset = frameData.bottomRightOffset;
    const Rect f = frameData.uvs;
    const float bx = edgeInsetUV.x, by = edgeInsetUV.y;
    if (truncated)
    {
        frameUVRect.x = f.get_maxX() + bx - f.width * cutTopLeft.x * leftCutFraction;
        frameUVRect.y = f.get_maxY() + by - f.height * cutBottomRight.y * bottomCutFraction;
        frameUVRect.set_maxX(f.x - bx + f.width * cutBottomRight.x * rightCutFraction);
        frameUVRect.set_maxY(f.y - by + f.height * cutTopLeft.y * topCutFraction);
    }
    else if (clipped)
    {
        const Rect r = Rect::FromMinMax(f.x + bx, f.y + by, f.get_maxX() - bx, f.get_maxY() - by);
        frameUVRect.x = Lerp01(r.get_maxX(), r.x, leftCutFraction);
        frameUVRect.y = Lerp01(r.get_maxY(), r.y, bottomCutFraction);
        frameUVRect.set_maxX(Lerp01(r.x, r.get_maxX(), rightCutFraction));
        frameUVRect.set_maxY(Lerp01(r.y, r.get_maxY(), topCutFraction));
    }
    if (spriteQuad == nullptr)
        return;
    Vector2* uv = spriteQuad->get_uvs();
    uv[0] = Vector2{frameUVRect.x, frameUVRect.get_maxY()};
    uv[1] = Vector2{frameUVRect.x, frameUVRect.y};
    uv[2] = Vector2{frameUVRect.get_maxX(), frameUVRect.y};
    uv[3] = Vector2{frameUVRect.get_maxX(), frameUVRect.get_maxY()};
    spriteQuad->PushUVs();
}

// --- Colour, visibility, camera ----------------------------------------------

void SpriteRoot::SetColor(Color c)
{
    color = c;
    if (spriteQuad != nullptr)
        spriteQuad->PushColors(c);
}

void SpriteRoot::Hide(bool h)
{
    if (spriteQuad != nullptr)
        spriteQuad->Hide(h);
    hidden = h;
}

void SpriteRoot::AttachCamera(Camera* camera)
{
    if (!SpriteScriptCalls::IsLive(camera) || !started)
        return;
    // Depth of the sprite in front of the camera.
    const Vector3 forward = SpriteScriptCalls::CameraForward(camera);
    const Vector3 toSprite = SpriteScriptCalls::Position(*this) - SpriteScriptCalls::CameraPosition(camera);
    const float d = forward.x * toSprite.x + forward.y * toSprite.y + forward.z * toSprite.z;
    screenSize = Vector2{SpriteScriptCalls::CameraPixelWidth(camera), SpriteScriptCalls::CameraPixelHeight(camera)};
    const bool playing = SpriteScriptCalls::IsPlaying();
    if (!playing && screenSize.x == 0.0F)
        return;
    viewCamera = camera;
    if (SpriteScriptCalls::IsLive(screenPlacement))
        screenPlacement->AttachCamera(camera);
    worldPerScreenPixel = Vector3::DistanceBetween(SpriteScriptCalls::ScreenToWorldPoint(camera, Vector3{0.0F, 1.0F, d}),
                                                   SpriteScriptCalls::ScreenToWorldPoint(camera, Vector3{0.0F, 0.0F, d}));
    if (playing || !hiddenAtStart)
        RecomputeSize();
}

void SpriteRoot::set_ViewCamera(Camera* camera)
{
    viewCamera = camera;
    AttachCamera(camera);
}

// --- Mesh and manager --------------------------------------------------------

OwnSpriteQuad* SpriteRoot::OwnQuad() const
{
    return ownQuad != nullptr && spriteQuad == ownQuad ? ownQuad : nullptr;
}

void SpriteRoot::CreateOwnMesh()
{
    delete ownQuad;
    ownQuad = new OwnSpriteQuad();
    spriteQuad = ownQuad;
    ownQuad->set_sprite(this);
}

void SpriteRoot::DestroyOwnMesh()
{
    if (OwnSpriteQuad* own = OwnQuad())
    {
        own->sprite = nullptr;
        delete own;
        ownQuad = nullptr;
    }
    spriteQuad = nullptr;
    MeshFilter* filter = SpriteScriptCalls::GetMeshFilter(*this);
    const bool playing = SpriteScriptCalls::IsPlaying();
    if (SpriteScriptCalls::IsLive(meshRenderer))
        playing ? SpriteScriptCalls::Destroy(meshRenderer) : SpriteScriptCalls::DestroyImmediate(meshRenderer);
    if (SpriteScriptCalls::IsLive(filter))
        playing ? SpriteScriptCalls::Destroy(filter) : SpriteScriptCalls::DestroyImmediate(filter);
    meshRenderer = nullptr;
}

void SpriteRoot::set_batched(bool value)
{
    if (value)
    {
        if (batched)
            return;
        DestroyOwnMesh();
        batched = true;
        return;
    }
    if (batched && SpriteScriptCalls::IsLive(manager))
    {
        manager->RemoveSprite(this);
        manager = nullptr;
    }
    batched = false;
    if (OwnQuad() == nullptr)
        CreateOwnMesh();
}

void SpriteRoot::set_quad(ISpriteQuad* quad)
{
    spriteQuad = quad;
    if (quad != nullptr && quad->get_sprite() != this)
        quad->set_sprite(this);
    if (batched)
        if (auto* shared = dynamic_cast<SharedSpriteQuad*>(quad))
            manager = shared->get_manager();
}

void SpriteRoot::set_drawOrder(int32_t value)
{
    if (!batched)
        return;
    drawOrder = value;
    if (auto* shared = dynamic_cast<SharedSpriteQuad*>(spriteQuad))
        shared->set_drawOrder(value);
    if (SpriteScriptCalls::IsLive(manager))
        manager->SortDrawingOrder();
}

void SpriteRoot::AddSizeChangedDelegate(SpriteSizeChangedDelegate::Entry entry)
{
    if (sizeChangedDelegate == nullptr)
        sizeChangedDelegate = new SpriteSizeChangedDelegate();
    sizeChangedDelegate->Add(entry);
}

void SpriteRoot::RemoveSizeChangedDelegate(SpriteSizeChangedDelegate::Entry entry)
{
    if (sizeChangedDelegate != nullptr)
        sizeChangedDelegate->Remove(entry);
}

void SpriteRoot::SetSizeChangedDelegate(SpriteSizeChangedDelegate::Entry entry)
{
    if (sizeChangedDelegate == nullptr)
        sizeChangedDelegate = new SpriteSizeChangedDelegate();
    sizeChangedDelegate->Set(entry);
}

// --- Settings snapshots ------------------------------------------------------

SettingsSnapshot* SpriteRoot::NewSnapshot()
{
    return new SettingsSnapshot();
}

void SpriteRoot::CaptureSnapshot()
{
    if (SpriteScriptCalls::IsPlaying())
        return;
    if (screenSize.x == 0.0F || screenSize.y == 0.0F)
        Start();
    if (editSnapshot == nullptr)
    {
        editSnapshot = NewSnapshot();
        editSnapshot->Capture(this);
    }
    editSnapshot->Check(this);
    if (editSnapshot->HasChanged(this))
    {
        Init();
        editSnapshot->Capture(this);
    }
}
