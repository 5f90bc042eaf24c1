/*
 * Builds an engine image and a game image of script classes out of empty C++ layouts and starts a
 * runtime on them. The script name given to the builder decides which slot or message a method
 * stands for, while the C++ signature supplies its parameters, so a few method bodies serve many
 * script classes. The game image looks its parent and attribute classes up in the engine image,
 * which therefore has to be open first. The choices about which engine classes to make are held in
 * process-wide state that registration reads, so they must be settled before the start.
 */
#pragma once
// Script classes for the method-cache tests: the engine image of the common
// classes plus the engine classes that slot and message parameters name,
// and a game image ("CacheScripts.dll") of behaviours whose methods break
// (or keep) each rule the cache checks.
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"

namespace ScriptCacheTest
{
using CommonClassesTest::EngineObjectLayout;
using Durnex::Ref;

// One C++ type per script class used as a parameter type, so that each
// parameter names exactly that class.
template<int N>
class EngineLayout : public EngineObjectLayout
{
};
template<int N>
class PlainLayout : public System::Object
{
};
class RPCAttributeLayout : public System::Attribute
{
};

// A typedef makes no new type; the number does. RenderTextureLayout and GameObjectLayout differ
// only because 1 and 2 do, so a new layout needs a number not yet used with its template.
// EngineLayout<1> and PlainLayout<1> come from different templates and do not clash.
typedef EngineLayout<1> RenderTextureLayout;
typedef EngineLayout<2> GameObjectLayout;
typedef PlainLayout<1> CollisionLayout;
typedef PlainLayout<2> Collision2DLayout;
typedef PlainLayout<3> BitStreamLayout;
typedef PlainLayout<4> NetworkMessageInfoLayout;
typedef PlainLayout<5> NetworkPlayerLayout;
// A game class that merely shares its name with the engine's NetworkPlayer.
typedef PlainLayout<6> GameNetworkPlayerLayout;

// This name is part of the key text of the two colliding classes below, so changing it calls for a
// new search for a colliding pair.
constexpr const char* kGameImage = "CacheScripts.dll";
// Two class names whose key texts ("CacheScripts.dll::<name>") have the same
// cache key hash (found by an offline search).
constexpr const char* kTwinA = "Twin45F63";
constexpr const char* kTwinB = "TwinB9000";

// Every method shape the behaviours below use; the bodies never run.
class GameBehaviour : public EngineObjectLayout
{
public:
    void Plain() {}
    // Has the same shape as Plain but is a separate function, so that an override can be told from
    // the method it hides.
    void OtherPlain() {}
    void TakesInt(int32_t) {}
    void TakesFloat(float) {}
    void TakesBool(bool) {}
    void TakesTwoBools(bool, bool) {}
    void TakesThreeInts(int32_t, int32_t, int32_t) {}
    void TakesString(Ref<System::String>) {}
    void TakesObject(Ref<System::Object>) {}
    // The co_return is what makes this a coroutine; without it the function would have no
    // Enumerator to return.
    Durnex::Enumerator Routine() { co_return; }
    void OneTexture(Ref<RenderTextureLayout>) {}
    void TwoTextures(Ref<RenderTextureLayout>, Ref<RenderTextureLayout>) {}
    void TextureAndInt(Ref<RenderTextureLayout>, int32_t) {}
    void ObjectAndTexture(Ref<System::Object>, Ref<RenderTextureLayout>) {}
    void AudioFilter(Ref<Durnex::Array<float>>, int32_t) {}
    void AudioFilterSwapped(int32_t, Ref<Durnex::Array<float>>) {}
    void OneBitStream(Ref<BitStreamLayout>) {}
    void BitStreamAndInfo(Ref<BitStreamLayout>, Ref<NetworkMessageInfoLayout>) {}
    void OneInfo(Ref<NetworkMessageInfoLayout>) {}
    void TakesCollision(Ref<CollisionLayout>) {}
    void TakesCollision2D(Ref<Collision2DLayout>) {}
    void TakesNetworkPlayer(Ref<NetworkPlayerLayout>) {}
    // Both this and TakesNetworkPlayer take a class named NetworkPlayer, and only the class
    // itself, not its name, tells them apart.
    void TakesGameNetworkPlayer(Ref<GameNetworkPlayerLayout>) {}
    void TakesGameObject(Ref<GameObjectLayout>) {}
    void TakesRenderTexture(Ref<RenderTextureLayout>) {}
    static void StaticPlain() {}
};

// Set before the runtime starts: the engine image then lacks the optional
// networking classes that two slots name.
inline bool& WithoutNetworkClasses()
{
    // One flag is shared by every source file that includes this header. StartWithTestImages does
    // not reset it, so a test that sets it must clear it again for the tests after it.
    static bool s_Without = false;
    return s_Without;
}

// Engine classes this file makes itself (with their own C++ types).
inline void LeaveOutSharedVersions()
{
    // The methods above name RenderTextureLayout and GameObjectLayout as parameters, so the script
    // classes of those names have to be built on these types. The names go in before the common
    // registration runs, or each class would be made twice.
    CommonClassesTest::LeftOut().insert("OrvelEngine.RenderTexture");
    CommonClassesTest::LeftOut().insert("OrvelEngine.GameObject");
}

inline void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    // The common classes come first because Object, the parent of the two classes made next, is
    // looked up among them.
    CommonClassesTest::RegisterEngineImage(image);
    Class* object = FindClass(image, "OrvelEngine", "Object");
    ClassBuilder<RenderTextureLayout>(image, "OrvelEngine", "RenderTexture").Parent(object).Build();
    ClassBuilder<GameObjectLayout>(image, "OrvelEngine", "GameObject").Parent(object).Build();
    ClassBuilder<CollisionLayout>(image, "OrvelEngine", "Collision").Build();
    ClassBuilder<Collision2DLayout>(image, "OrvelEngine", "Collision2D").Build();
    // Just these two depend on the flag. NetworkPlayer and RPC are made either way, as the message
    // handlers and the attributed methods of the game image need them.
    if (!WithoutNetworkClasses())
    {
        ClassBuilder<BitStreamLayout>(image, "OrvelEngine", "BitStream").Build();
        ClassBuilder<NetworkMessageInfoLayout>(image, "OrvelEngine", "NetworkMessageInfo").Build();
    }
    ClassBuilder<NetworkPlayerLayout>(image, "OrvelEngine", "NetworkPlayer").Build();
    ClassBuilder<RPCAttributeLayout>(image, "OrvelEngine", "RPC").Parent(ClassOf<System::Attribute>()).Build();
}

// All behaviours can share one C++ type because none of them is used as a parameter type, the one
// place where a type has to stand for a single script class.
typedef Durnex::ClassBuilder<GameBehaviour> Builder;

inline void RegisterGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    // FindOpenImage finds only images that are open, so the engine image is opened here and the
    // lookups do not depend on which image the runtime loads first.
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");
    Class* scriptableObject = FindClass(engine, "OrvelEngine", "ScriptableObject");
    Class* rpc = FindClass(engine, "OrvelEngine", "RPC");
    const MemberOptions isPrivate{.flags = kMethodPrivate};

    // Every fixed slot in its valid form.
    Builder(image, "", "FullBehaviour")
        .Parent(behaviour)
        .Method<&GameBehaviour::Plain>("Update")
        .Method<&GameBehaviour::Plain>("LateUpdate")
        .Method<&GameBehaviour::Plain>("FixedUpdate")
        .Method<&GameBehaviour::Plain>("Awake")
        .Method<&GameBehaviour::Plain>("Start")
        .Method<&GameBehaviour::Plain>("Main")
        .Method<&GameBehaviour::Plain>("OnRenderObject")
        .Method<&GameBehaviour::Plain>("OnEnable")
        .Method<&GameBehaviour::Plain>("OnDisable")
        .Method<&GameBehaviour::Plain>("OnDisableINTERNAL")
        .Method<&GameBehaviour::TwoTextures>("OnRenderImage")
        .Method<&GameBehaviour::Plain>("OnDrawGizmos")
        .Method<&GameBehaviour::Plain>("OnGUI")
        .Method<&GameBehaviour::Plain>("OnValidate")
        .Method<&GameBehaviour::OneBitStream>("OnSerializeNetworkView")
        .Method<&GameBehaviour::OneInfo>("OnNetworkInstantiate")
        .Method<&GameBehaviour::Plain>("OnDestroy")
        .Method<&GameBehaviour::AudioFilter>("OnAudioFilterRead")
        .Method<&GameBehaviour::Plain>("OnDidApplyAnimationProperties")
        .Build();

    // From here on each class bends one rule that FullBehaviour keeps. These three give a
    // parameter to Update, OnGUI and Start, which take none in their valid form.
    Builder(image, "", "UpdateTakesParameter").Parent(behaviour).Method<&GameBehaviour::TakesInt>("Update").Build();
    Builder(image, "", "OnGUITakesParameter").Parent(behaviour).Method<&GameBehaviour::TakesFloat>("OnGUI").Build();
    Builder(image, "", "StartTakesParameter").Parent(behaviour).Method<&GameBehaviour::TakesInt>("Start").Build();
    Builder(image, "", "CoroutineAwake").Parent(behaviour).Method<&GameBehaviour::Routine>("Awake").Build();
    Builder(image, "", "CoroutineOnDestroy").Parent(behaviour).Method<&GameBehaviour::Routine>("OnDestroy").Build();
    // The same coroutine is bound under two names, so both Start and Main return an enumerator
    // here, while CoroutineAwake and CoroutineOnDestroy try that return type on other slots.
    Builder(image, "", "CoroutineStart")
        .Parent(behaviour)
        .Method<&GameBehaviour::Routine>("Start")
        .Method<&GameBehaviour::Routine>("Main")
        .Build();

    // The valid form takes two textures. These three classes miss it in different ways: one
    // parameter too few, a wrong second type, and a first parameter typed as the general
    // System::Object.
    Builder(image, "", "OneTextureRenderImage").Parent(behaviour).Method<&GameBehaviour::OneTexture>("OnRenderImage").Build();
    Builder(image, "", "IntRenderImage").Parent(behaviour).Method<&GameBehaviour::TextureAndInt>("OnRenderImage").Build();
    Builder(image, "", "ObjectRenderImage").Parent(behaviour).Method<&GameBehaviour::ObjectAndTexture>("OnRenderImage").Build();
    // The count and the set of types match the valid form and only the order differs, so a check
    // that ignores position would let this through.
    Builder(image, "", "SwappedAudioFilter")
        .Parent(behaviour)
        .Method<&GameBehaviour::AudioFilterSwapped>("OnAudioFilterRead")
        .Build();
    // A second form of this slot, with the message info after the stream; FullBehaviour has the
    // form with the stream alone. The next two classes try a single parameter of the wrong type
    // and one parameter too many.
    Builder(image, "", "FullNetworkView")
        .Parent(behaviour)
        .Method<&GameBehaviour::BitStreamAndInfo>("OnSerializeNetworkView")
        .Build();
    Builder(image, "", "IntNetworkView").Parent(behaviour).Method<&GameBehaviour::TakesInt>("OnSerializeNetworkView").Build();
    Builder(image, "", "ThreeIntNetworkView")
        .Parent(behaviour)
        .Method<&GameBehaviour::TakesThreeInts>("OnSerializeNetworkView")
        .Build();
    // FullBehaviour's version takes the message info, so here the parameter is missing rather than
    // wrong.
    Builder(image, "", "PlainNetworkInstantiate").Parent(behaviour).Method<&GameBehaviour::Plain>("OnNetworkInstantiate").Build();

    // Which Update wins across a hierarchy.
    Class* privateBase = Builder(image, "", "PrivateUpdateBase")
                             .Parent(behaviour)
                             .Method<&GameBehaviour::Plain>("Update", isPrivate)
                             .Build();
    // The base binds Plain and this class OtherPlain, so the method found for Update shows which
    // of the two classes it came from.
    Builder(image, "", "PublicUpdateDerived").Parent(privateBase).Method<&GameBehaviour::OtherPlain>("Update").Build();
    // Declares nothing itself, which leaves the private method of the base as the only Update
    // there is to find.
    Builder(image, "", "InheritsPrivateUpdate").Parent(privateBase).Build();
    Builder(image, "", "StaticUpdate").Parent(behaviour).Method<&GameBehaviour::StaticPlain>("Update").Build();

    // Message handlers, accepted and rejected. The parameter classes are
    // made before the methods that name them.
    ClassBuilder<GameNetworkPlayerLayout>(image, "", "NetworkPlayer").Build();
    // Most pairs here differ in one detail. OnCollisionEnter takes a Collision but OnCollisionExit
    // the 2D class, and OnServerInitialized takes the engine's NetworkPlayer but OnPlayerConnected
    // the game's class of the same name, so comparing names alone would accept both.
    Builder(image, "", "MessageHandlers")
        .Parent(behaviour)
        .Method<&GameBehaviour::TakesCollision2D>("OnCollisionEnter2D")
        .Method<&GameBehaviour::TakesObject>("OnCollisionExit2D")
        .Method<&GameBehaviour::TakesInt>("OnCollisionStay2D")
        .Method<&GameBehaviour::TakesCollision>("OnCollisionEnter")
        .Method<&GameBehaviour::TakesCollision2D>("OnCollisionExit")
        .Method<&GameBehaviour::TakesString>("OnLevelWasLoaded")
        .Method<&GameBehaviour::Plain>("OnApplicationQuit")
        .Method<&GameBehaviour::TakesTwoBools>("OnApplicationPause")
        .Method<&GameBehaviour::TakesBool>("OnApplicationFocus")
        .Method<&GameBehaviour::TakesInt>("OnBecameVisible")
        .Method<&GameBehaviour::TakesFloat>("OnJointBreak")
        .Method<&GameBehaviour::TakesInt>("OnAnimatorIK")
        .Method<&GameBehaviour::TakesString>("OnControllerColliderHit")
        .Method<&GameBehaviour::TakesNetworkPlayer>("OnServerInitialized")
        .Method<&GameBehaviour::TakesGameNetworkPlayer>("OnPlayerConnected")
        .Method<&GameBehaviour::TakesInt>("OnPlayerDisconnected")
        .Method<&GameBehaviour::TakesGameObject>("OnParticleCollision")
        .Method<&GameBehaviour::TakesInt>("OnTransformChanged")
        .Method<&GameBehaviour::Plain>("OnTransformParentChanged")
        .Build();
    // A separate class because MessageHandlers already uses these three names with other
    // parameters: a string, a GameObject and two bools there, against an int, a RenderTexture and
    // a float here.
    Builder(image, "", "OtherMessageHandlers")
        .Parent(behaviour)
        .Method<&GameBehaviour::TakesInt>("OnLevelWasLoaded")
        .Method<&GameBehaviour::TakesRenderTexture>("OnParticleCollision")
        .Method<&GameBehaviour::TakesFloat>("OnApplicationPause")
        .Build();

    // Script types.
    Builder(image, "", "AbstractBehaviour").Parent(behaviour).Abstract().Method<&GameBehaviour::TakesInt>("Update").Build();
    // Its parent is ScriptableObject, so it is a script type without being a behaviour.
    Builder(image, "", "GameSettings").Parent(scriptableObject).Method<&GameBehaviour::Plain>("OnEnable").Build();
    // Has an Update but no parent among the engine's script classes, so a method name alone must
    // not make it count as a script.
    Builder(image, "", "NotAScript").Method<&GameBehaviour::Plain>("Update").Build();
    // The suffix after the backquote is the metadata form for the number of type parameters and
    // has to agree with the last argument.
    DefineGenericClass(image, "", "GenericBehaviour`1", 1);

    // Classes whose cache keys collide.
    Builder(image, "", kTwinA).Parent(behaviour).Method<&GameBehaviour::Plain>("Update").Build();
    // The twins fill different slots, Update and LateUpdate, so a cache handed out for the wrong
    // twin shows in its methods.
    Builder(image, "", kTwinB).Parent(behaviour).Method<&GameBehaviour::Plain>("LateUpdate").Build();

    // Methods that carry the RPC attribute, some in a base class.
    Class* rpcBase = Builder(image, "", "RpcBase")
                         .Parent(behaviour)
                         .Method<&GameBehaviour::Plain>("Sync", {.attributes = {Attr(rpc)}})
                         .Build();
    // Four methods carry the attribute: the inherited Sync, Zeta, Alpha and the static Broadcast.
    // Middle does not and serves as the counterexample. Zeta is added before Alpha, so the order
    // of declaration and the order by name can be told apart.
    Builder(image, "", "RpcBehaviour")
        .Parent(rpcBase)
        .Method<&GameBehaviour::Plain>("Zeta", {.attributes = {Attr(rpc)}})
        .Method<&GameBehaviour::Plain>("Alpha", {.attributes = {Attr(rpc)}})
        .Method<&GameBehaviour::Plain>("Middle")
        .Method<&GameBehaviour::StaticPlain>("Broadcast", {.attributes = {Attr(rpc)}})
        .Build();
}

inline bool StartWithTestImages()
{
    RuntimeInitialize();
    CommonClassesTest::ResetRecords();
    // Follows the reset, so nothing cleared there can take these two names out again, and precedes
    // the start, which runs the registration.
    LeaveOutSharedVersions();
    // The unqualified RegisterEngineImage is this namespace's own function, which calls the common
    // one and then adds to it. The caller must check the result, since the class lookups need the
    // started runtime.
    return DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineImage}, {kGameImage, &RegisterGameImage}});
}
} // namespace ScriptCacheTest
