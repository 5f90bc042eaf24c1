// The script classes of the sprite layer above the sprite root: the batch
// manager, the animated and state sprites (with the state records scenes
// carry) and the pixel sprite, with the settings scenes carry and the
// methods the engine calls by name.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "TouchUI/Sprites/PixelSprite.h"
#include "TouchUI/Sprites/SpriteBase.h"
#include "TouchUI/Sprites/SpriteBatchManager.h"
#include "TouchUI/Sprites/StateAnimationRecord.h"

void RegisterSpriteLayerClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour)
{
    using namespace Durnex;
    ClassBuilder<SpriteManager>(image, "", "SpriteManager").Parent(durnexBehaviour).Build();
    ClassBuilder<SpriteBatchManager>(image, "", "SpriteBatchManager")
        .Parent<SpriteManager>()
        .Field("triangleWinding", &SpriteBatchManager::triangleWinding)
        .Field("blockSize", &SpriteBatchManager::blockSize)
        .Field("boundsFollowVertices", &SpriteBatchManager::boundsFollowVertices)
        .Field("debugDrawBounds", &SpriteBatchManager::debugDrawBounds)
        .Field("keepAcrossScenes", &SpriteBatchManager::keepAcrossScenes)
        .Method<&SpriteBatchManager::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&SpriteBatchManager::LateUpdate>("LateUpdate", {.flags = kMethodPrivate})
        .Method<&SpriteBatchManager::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
        .Method<&SpriteBatchManager::RefreshBounds>("RefreshBounds")
        .Build();
    ClassBuilder<AnimatedSpriteBase>(image, "", "AnimatedSpriteBase")
        .Parent<SpriteRoot>()
        .Field("spareFlag", &AnimatedSpriteBase::spareFlag)
        .Field("blendFrames", &AnimatedSpriteBase::blendFrames)
        .Field("defaultAnimation", &AnimatedSpriteBase::defaultAnimation)
        .Constructor<&AnimatedSpriteBase::ctor>()
        .Build();
    ClassBuilder<SpriteBase>(image, "", "SpriteBase")
        .Parent<AnimatedSpriteBase>()
        .Method<&SpriteBase::NotifyAnimationDone>("NotifyAnimationDone")
        .Build();
    RegisterStateAnimationRecord(image);
    ClassBuilder<StateSprite> stateSprite(image, "", "StateSprite");
    stateSprite.Parent<SpriteBase>();
    if (Class* receiver = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "ISerializationCallbackReceiver"))
        stateSprite.Implements(receiver);
    stateSprite.Field("states", &StateSprite::savedStates)
        .Method<&StateSprite::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&StateSprite::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
    ClassBuilder<PixelSprite>(image, "", "PixelSprite")
        .Parent<SpriteRoot>()
        .Field("originPixel", &PixelSprite::originPixel)
        .Field("pixelExtent", &PixelSprite::pixelExtent)
        .Build();
}
