/*
 * Scrolls a layer by a share of the camera's velocity and leapfrogs its two tiles to keep the view
 * covered. Awake prepares the tiles, and Start finds the camera and player that the later methods
 * use. LateUpdate then moves the layer by steps while active is set, and OnBoundsChanged switches
 * that flag and puts the layer back at its offset from the player.
 */
#include "Game/View/ParallaxLayer.h"
#include <cmath>
#include "Game/Core/CameraFollow.h"
#include "Game/Core/LevelBounds.h"
#include "Game/Core/PlayerLookup.h"
#include "Game/GameNames.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

namespace
{
constexpr float kOffsetTolerance = 1e-5F;
}

void ParallaxLayer::Awake()
{
    layerTransform = get_transform();
    tiles = Durnex::Array<TransformRef>::New(2);
    (*tiles)[0] = layerTransform->Find(Durnex::NewString(N::kParallaxTileA));
    (*tiles)[1] = layerTransform->Find(Durnex::NewString(N::kParallaxTileB));
    if (!(*tiles)[1] && wrapTiles)
    {
        // A single tile wraps with a copy of itself one width to its left.
        const TransformRef first = (*tiles)[0];
        const E::Vector3 at = E::Vector3::op_Subtraction(first->get_position(), E::Vector3{tileWidth, 0.0F, 0.0F});
        Ref<E::GameObject> copy = Durnex::As<E::GameObject>(E::Object::InstantiateCopy(first->get_ownerGameObject()));
        copy->get_transform()->SetParent(layerTransform);
        copy->get_transform()->set_position(at);
        (*tiles)[1] = copy->get_transform();
    }
    // Layers of set 0 scroll from the beginning; those of set 1 wait until OnBoundsChanged finds
    // their set active.
    if (boundsSet == 0)
        active = true;
}

void ParallaxLayer::OnEnable()
{
    m_BoundsHandler = Durnex::Delegate<void()>::Create<&ParallaxLayer::OnBoundsChanged>(Ref<ParallaxLayer>(this));
    LevelBounds::add_BoundsChanged(m_BoundsHandler);
}

void ParallaxLayer::OnDisable()
{
    LevelBounds::remove_BoundsChanged(m_BoundsHandler);
}

void ParallaxLayer::Start()
{
    cameraFollow = E::Object::FindFirstObjectOfType<CameraFollow>();
    cameraTransform = cameraFollow->get_transform();
    player = RegisteredPlayerTransform();
    if (alignToPlayer)
        AlignToPlayer();
    // Taken after AlignToPlayer, which may have moved the layer. A layer of set 1 takes its offset
    // at its first activation instead.
    if (boundsSet == 0)
        offset = E::Vector3::op_Subtraction(layerTransform->get_position(), player->get_position());
}

// Moves the layer towards the camera by parallaxFactor: 0 leaves it in place and 1 centres it on
// the camera's x. At x = 10 with the camera at 30 and a factor of 0.25 it lands at 15. The y
// target is raised by half the difference between sprite and player height, so heights of 12 and 2
// add 5 before the factor applies.
void ParallaxLayer::AlignToPlayer()
{
    Ref<E::SpriteRenderer> renderer = GetComponentInSelfOrChildren<E::SpriteRenderer>();
    const float spriteHeight = renderer->get_displayedSprite()->get_bounds().get_fullSize().y;
    const float height = spriteHeight * renderer->get_transform()->get_localScale().y;
    const float playerHeight = player->GetComponent<E::BoxCollider2D>()->get_size().y;
    const E::Vector3 at = layerTransform->get_position();
    const E::Vector3 view = cameraTransform->get_position();
    const float x = at.x + parallaxFactor * (view.x - at.x);
    const float y = at.y + parallaxFactor * ((height * 0.5F - playerHeight * 0.5F) + (view.y - at.y));
    layerTransform->set_position(E::Vector3{x, y, at.z});
}

void ParallaxLayer::LateUpdate()
{
    const float dt = E::Time::get_deltaTime();
    // With no time elapsed there is no step to take, and the wrapping is skipped too.
    if (!active || dt <= 0.0F)
        return;
    // A camera speed of 10, a frame of 0.02 s and a factor of 0.5 move the layer by 0.1.
    const E::Vector3 step = E::Vector3::op_Multiply(cameraFollow->get_Velocity(), dt * parallaxFactor);
    layerTransform->MoveBy(step, E::Space::World);
    if (!wrapTiles)
        return;
    const float cameraX = cameraTransform->get_position().x;
    WrapTile((*tiles)[0], cameraX);
    WrapTile((*tiles)[1], cameraX);
}

// A tile more than one width from the camera jumps two widths, over its neighbour. With a width of
// 20, tiles at -20 and 0 and the camera at 1, the first is 21 away and moves to 20. The distance
// is in world units and the jump in local ones, so tileWidth fits both only on an unscaled layer.
// Each call jumps once at most, so a large camera leap takes several frames to catch up.
void ParallaxLayer::WrapTile(const TransformRef& tile, float cameraX)
{
    const float distance = cameraX - tile->get_position().x;
    const E::Vector3 jump{2.0F * tileWidth, 0.0F, 0.0F};
    if (distance > tileWidth)
        tile->set_localPosition(E::Vector3::op_Addition(tile->get_localPosition(), jump));
    else if (distance < -tileWidth)
        tile->set_localPosition(E::Vector3::op_Subtraction(tile->get_localPosition(), jump));
}

// A zero offset stands for "not taken yet", so a layer that sits exactly on the player has its
// offset measured again at each activation.
bool ParallaxLayer::HasOffset() const
{
    return std::fabs(offset.x) > kOffsetTolerance || std::fabs(offset.y) > kOffsetTolerance ||
           std::fabs(offset.z) > kOffsetTolerance;
}

void ParallaxLayer::OnBoundsChanged()
{
    // Any other set number ignores the event and keeps its active flag as it is.
    if (boundsSet != 0 && boundsSet != 1)
        return;
    if (boundsSet != LevelBounds::get_instance()->get_ActiveSet())
    {
        active = false;
        return;
    }
    active = true;
    // A hero destroyed by another script: the layer stays where it is and
    // goes on following the camera.
    if (!player)
        return;
    if (!HasOffset())
        offset = E::Vector3::op_Subtraction(layerTransform->get_position(), player->get_position());
    layerTransform->set_position(E::Vector3::op_Addition(player->get_position(), offset));
}
