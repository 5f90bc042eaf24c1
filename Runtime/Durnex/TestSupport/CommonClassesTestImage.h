#pragma once
// An engine image ("OrvelEngine.dll") holding every common script class and
// method the script manager resolves at start-up, a game image
// ("GameScripts.dll") and a second game image ("MoreScripts.dll"). A test
// can leave classes out of the engine image (before it is first opened) to
// see exactly those reported missing.
#include <set>
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"

namespace CommonClassesTest
{
// Managed engine objects: instance id, then the native pointer.
class EngineObjectLayout : public System::Object
{
public:
    int32_t m_InstanceID;
    void* m_CachedPtr;
};

class PlainScriptClass : public System::Object
{
};

class AttributeLayout : public System::Attribute
{
};

// "Namespace.Name" of the engine classes to leave out.
inline std::set<std::string>& LeftOut()
{
    static std::set<std::string> s_LeftOut;
    return s_LeftOut;
}

inline int& CatcherRuns()
{
    static int s_Runs = 0;
    return s_Runs;
}

inline bool& CatcherRaises()
{
    static bool s_Raises = false;
    return s_Raises;
}

// The records above last for one run of the engine: whatever opens these
// images clears them first, once the engine runs (their memory is the
// engine's).
inline void ResetRecords()
{
    LeftOut().clear();
    CatcherRuns() = 0;
    CatcherRaises() = false;
}

inline void RegisterUECatcher()
{
    ++CatcherRuns();
    if (CatcherRaises())
        Durnex::ThrowInvalidOperationException("catcher could not be installed");
}

inline void NoOp() {}

inline Durnex::Ref<System::String> DescribeComponent()
{
    return Durnex::NewString("component");
}

inline bool Kept(const char* nameSpace, const char* name)
{
    return LeftOut().count(std::string(nameSpace) + "." + name) == 0;
}

// An engine object class under `parent`; null when left out.
inline Durnex::Class* EngineClass(Durnex::Image* image, const char* nameSpace, const char* name, Durnex::Class* parent)
{
    if (!Kept(nameSpace, name) || parent == nullptr)
        return nullptr;
    return Durnex::ClassBuilder<EngineObjectLayout>(image, nameSpace, name).Parent(parent).Build();
}

inline void PlainClass(Durnex::Image* image, const char* nameSpace, const char* name)
{
    if (Kept(nameSpace, name))
        Durnex::ClassBuilder<PlainScriptClass>(image, nameSpace, name).Build();
}

// A class whose static methods all do nothing.
inline void ClassWithMethods(Durnex::Image* image, const char* name, std::initializer_list<const char*> methods,
                             Durnex::Class* parent = nullptr)
{
    if (!Kept("OrvelEngine", name))
        return;
    Durnex::ClassBuilder<EngineObjectLayout> builder(image, "OrvelEngine", name);
    if (parent != nullptr)
        builder.Parent(parent);
    for (const char* method : methods)
        builder.Method<&NoOp>(method);
    builder.Build();
}

inline void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    Class* object = nullptr;
    if (Kept("OrvelEngine", "Object"))
        object = ClassBuilder<EngineObjectLayout>(image, "OrvelEngine", "Object")
                     .Field("m_InstanceID", &EngineObjectLayout::m_InstanceID, {.flags = kFieldPrivate})
                     .Field("m_CachedPtr", &EngineObjectLayout::m_CachedPtr, {.flags = kFieldPrivate})
                     .Build();
    Class* component = nullptr;
    if (Kept("OrvelEngine", "Component") && object != nullptr)
        component = ClassBuilder<EngineObjectLayout>(image, "OrvelEngine", "Component")
                        .Parent(object)
                        .Method<&DescribeComponent>("Describe")
                        .Build();
    Class* behaviour = EngineClass(image, "OrvelEngine", "Behaviour", component);
    EngineClass(image, "OrvelEngine", "DurnexBehaviour", behaviour);
    EngineClass(image, "OrvelEngine", "Transform", component);
    EngineClass(image, "OrvelEngine", "Camera", behaviour);
    EngineClass(image, "OrvelEngine", "ScriptableObject", object);
    EngineClass(image, "OrvelEngine", "RenderTexture", object);
    EngineClass(image, "OrvelEngine", "GameObject", object);
    // A name in both namespaces, and one only in the audio namespace.
    EngineClass(image, "OrvelEngine", "AudioClip", object);
    EngineClass(image, "OrvelEngine.Audio", "AudioClip", object);
    EngineClass(image, "OrvelEngine.Audio", "AudioListener", behaviour);
    // Named like an engine class but not an engine object: never mapped.
    PlainClass(image, "OrvelEngine", "Light");

    for (const char* name : {"Vector2", "Vector3", "Vector4", "Rect", "RectOffset", "Quaternion", "Matrix4x4", "Bounds",
                             "Resolution", "Particle", "Color", "Color32", "LayerMask", "WaitForSeconds", "WaitForFixedUpdate",
                             "WaitForEndOfFrame", "CharacterInfo", "AssetBundleCreateRequest", "Coroutine", "GUIStyle",
                             "TextGenerator", "AnimationCurve", "Keyframe", "BoneWeight", "AnimationEvent", "AssetBundleRequest",
                             "AsyncOperation", "CacheIndex", "Gradient", "GradientColorKey", "GradientAlphaKey",
                             "AnimatorStateInfo", "AnimatorTransitionInfo", "SkeletonBone", "HumanBone", "UIVertex", "UICharInfo",
                             "UILineInfo", "RaycastHit", "WWW"})
        PlainClass(image, "OrvelEngine", name);
    for (const char* name : {"GameCenterPlatform", "GcScoreData", "GcAchievementData", "GcAchievementDescriptionData", "GcUserProfileData"})
        PlainClass(image, "OrvelEngine.SocialPlatforms.GameCenter", name);
    for (const char* name : {"SerializeField", "SerializePrivateVariables", "HideInInspector"})
    {
        if (Kept("OrvelEngine", name))
            ClassBuilder<AttributeLayout>(image, "OrvelEngine", name).Parent(ClassOf<System::Attribute>()).Build();
    }
    if (Kept("OrvelEngine.Serialization", "FormerlySerializedAsAttribute"))
        ClassBuilder<AttributeLayout>(image, "OrvelEngine.Serialization", "FormerlySerializedAsAttribute")
            .Parent(ClassOf<System::Attribute>())
            .Build();
    if (Kept("OrvelEngine", "ISerializationCallbackReceiver"))
        InterfaceBuilder(image, "OrvelEngine", "ISerializationCallbackReceiver")
            .Method<void()>("OnBeforeSerialize")
            .Method<void()>("OnAfterDeserialize")
            .Build();

    ClassWithMethods(image, "Font", {"InvokeTextureRebuilt_Internal"}, object);
    ClassWithMethods(image, "SetupCoroutine", {"InvokeMember", "InvokeStatic"});
    ClassWithMethods(image, "AttributeHelperEngine", {"CheckIsEditorScript", "GetRequiredComponents", "GetParentTypeDisallowingMultipleInclusion"});
    ClassWithMethods(image, "StackTraceUtility", {"ExtractStackTrace", "ExtractStringFromExceptionInternal", "PostprocessStacktrace", "SetProjectFolder"});
    ClassWithMethods(image, "Application", {"CallLogCallback"});
    ClassWithMethods(image, "GUIUtility", {"BeginGUI", "EndGUI"});
    ClassWithMethods(image, "GUI", {"CallWindowDelegate"});
    ClassWithMethods(image, "Event", {"Internal_MakeMasterEventCurrent"});
    ClassWithMethods(image, "SendMouseEvents", {"DoSendMouseEvents"});
    ClassWithMethods(image, "Display", {"RecreateDisplayList", "FireDisplaysUpdated"});
    ClassWithMethods(image, "ADBannerView", {"FireBannerWasClicked"});
    if (Kept("OrvelEngine", "UnhandledExceptionHandler"))
        ClassBuilder<PlainScriptClass>(image, "OrvelEngine", "UnhandledExceptionHandler").Method<&RegisterUECatcher>("RegisterUECatcher").Build();
}

// Game scripts: a behaviour, a scriptable object, a behaviour named like an
// engine class, a class that is no engine object, and classes that clash
// with the core library and with the second game image.
inline void RegisterGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    Class* durnexBehaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");
    Class* scriptableObject = FindClass(engine, "OrvelEngine", "ScriptableObject");
    EngineClass(image, "", "Player", durnexBehaviour);
    EngineClass(image, "", "Camera", durnexBehaviour);
    EngineClass(image, "", "Settings", scriptableObject);
    ClassBuilder<PlainScriptClass>(image, "", "Helper").Build();
    ClassBuilder<PlainScriptClass>(image, "System", "String").Build();
    ClassBuilder<PlainScriptClass>(image, "Shared", "Thing").Build();
}

inline void RegisterMoreImage(Durnex::Image* image)
{
    Durnex::ClassBuilder<PlainScriptClass>(image, "Shared", "Thing").Build();
    Durnex::ClassBuilder<PlainScriptClass>(image, "Shared", "OnlyHere").Build();
}

// Starts the runtime with the three images declared (not opened).
inline bool StartWithTestImages()
{
    RuntimeInitialize();
    ResetRecords();
    return DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineImage},
                                               {"GameScripts.dll", &RegisterGameImage},
                                               {"MoreScripts.dll", &RegisterMoreImage}});
}
} // namespace CommonClassesTest
