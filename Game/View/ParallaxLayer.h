#pragma once
// A background layer that moves with a fraction of the level camera's
// velocity and wraps its two tiles ("TileA", "TileB") endlessly. It belongs
// to one of the two level-bounds sets: only the layers of the active set
// scroll, and a layer of the set that becomes active moves back to its
// offset from the player (taken from its scene place the first time).
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class CameraFollow;

class ParallaxLayer : public OrvelEngine::DurnexBehaviour
{
public:
    using TransformRef = Durnex::Ref<OrvelEngine::Transform>;

    // Fields, in the order scenes store them.
    int32_t boundsSet = 0;
    float parallaxFactor = 0.0F;
    bool wrapTiles = false;
    float tileWidth = 0.0F;
    bool alignToPlayer = false;
    Durnex::Ref<Durnex::Array<TransformRef>> tiles;
    TransformRef layerTransform;
    bool active = false;
    Durnex::Ref<CameraFollow> cameraFollow;
    TransformRef cameraTransform;
    TransformRef player;
    // Layer position minus player position; zero until first taken.
    OrvelEngine::Vector3 offset{0.0F, 0.0F, 0.0F};

    bool get_Active() const { return active; }

    // Engine callbacks; the scroll runs late, after the camera moved.
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void LateUpdate();

    // Handler of LevelBounds::BoundsChanged.
    void OnBoundsChanged();

private:
    void AlignToPlayer();
    void WrapTile(const TransformRef& tile, float cameraX);
    bool HasOffset() const;

    Durnex::Ref<Durnex::Delegate<void()>> m_BoundsHandler;
};
