// Script components in rendering on the player's start-up: "OnRenderObject"
// after each camera render (the first Start before it), and "OnRenderImage"
// as an image filter of the camera that the script's game object carries
// when the script joins its lists, flagged by its attributes and taken back
// when the script leaves. Script exceptions are logged against the script
// and the render goes on.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/ScriptAttributes.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace RenderHookScriptTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using SceneTest::S;

constexpr const char* kRenderImage = "RenderHookScripts.dll";

std::vector<std::string>& Journal()
{
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

std::string OwnerName(E::DurnexBehaviour& behaviour)
{
    return Durnex::StringToUtf8(behaviour.get_ownerGameObject()->get_name());
}

std::string TextureName(const Ref<E::RenderTexture>& texture)
{
    return texture ? Durnex::StringToUtf8(texture->get_name()) : std::string("screen");
}

// Writes "<object> Start" and "<object> OnRenderObject"; the ones marked
// raise in OnRenderObject after writing.
class RenderWatcher : public E::DurnexBehaviour
{
public:
    bool raises;
    void Start() { Journal().push_back(OwnerName(*this) + " Start"); }
    void OnRenderObject()
    {
        Journal().push_back(OwnerName(*this) + " OnRenderObject");
        if (raises)
            Durnex::ThrowInvalidOperationException("render object failed");
    }
};

// Filters that write "<object> <kind> <source> -> <destination>".
class FilterScript : public E::DurnexBehaviour
{
public:
    void Note(const char* kind, const Ref<E::RenderTexture>& source, const Ref<E::RenderTexture>& destination)
    {
        Journal().push_back(OwnerName(*this) + " " + kind + " " + TextureName(source) + " -> " + TextureName(destination));
    }
};
class PlainFilter : public FilterScript
{
public:
    void Start() { Journal().push_back(OwnerName(*this) + " Start"); }
    void OnRenderImage(Ref<E::RenderTexture> source, Ref<E::RenderTexture> destination) { Note("plain", source, destination); }
};
class LDRFilter : public FilterScript
{
public:
    void OnRenderImage(Ref<E::RenderTexture> source, Ref<E::RenderTexture> destination) { Note("ldr", source, destination); }
};
class OpaqueFilter : public FilterScript
{
public:
    void OnRenderImage(Ref<E::RenderTexture> source, Ref<E::RenderTexture> destination) { Note("opaque", source, destination); }
};
class BothFilter : public FilterScript
{
public:
    void OnRenderImage(Ref<E::RenderTexture> source, Ref<E::RenderTexture> destination) { Note("both", source, destination); }
};
class RaisingFilter : public FilterScript
{
public:
    void OnRenderImage(Ref<E::RenderTexture> source, Ref<E::RenderTexture> destination)
    {
        Note("raising", source, destination);
        Durnex::ThrowInvalidOperationException("filter failed");
    }
};

template<class T>
void BuildFilter(Durnex::Image* image, const char* name, std::initializer_list<Durnex::AttributeSpec> attributes)
{
    Durnex::ClassBuilder<T>(image, "", name)
        .template Parent<E::DurnexBehaviour>()
        .template Method<&T::OnRenderImage>("OnRenderImage", {.attributes = attributes})
        .Build();
}

void RegisterRenderHookScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<RenderWatcher>(image, "", "RenderWatcher")
        .Parent<E::DurnexBehaviour>()
        .Field("raises", &RenderWatcher::raises)
        .Method<&RenderWatcher::Start>("Start")
        .Method<&RenderWatcher::OnRenderObject>("OnRenderObject")
        .Build();
    ClassBuilder<PlainFilter>(image, "", "PlainFilter")
        .Parent<E::DurnexBehaviour>()
        .Method<&PlainFilter::Start>("Start")
        .Method<&PlainFilter::OnRenderImage>("OnRenderImage")
        .Build();
    Class* const toLDR = ClassOf<E::ImageEffectTransformsToLDR>();
    Class* const opaque = ClassOf<E::ImageEffectOpaque>();
    BuildFilter<LDRFilter>(image, "LDRFilter", {Attr(toLDR)});
    BuildFilter<OpaqueFilter>(image, "OpaqueFilter", {Attr(opaque)});
    BuildFilter<BothFilter>(image, "BothFilter", {Attr(opaque), Attr(toLDR)});
    BuildFilter<RaisingFilter>(image, "RaisingFilter", {});
}

template<class T>
Ref<E::Component> AddAs(const Ref<E::GameObject>& gameObject)
{
    return gameObject->AddComponent<T>();
}

class RenderHookScriptTest : public SceneTest::Fixture
{
protected:
    void SetUp() override
    {
        Journal().clear();
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kRenderImage, &RegisterRenderHookScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kRenderImage);
        m_Log.reset();
        m_Log.emplace();
        m_Clock.emplace();
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        ASSERT_NE(GetCameraRegistryPtr(), nullptr);
        GetCameraRegistry().SetWindowRect(0.0F, 0.0F, 320.0F, 240.0F);
        ScriptComponentTest::LoggedExceptions().clear();
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        m_Device.emplace();
    }
    void TearDown() override
    {
        SetScriptExceptionEntryWriter(nullptr);
        std::vector<ScriptComponentTest::LoggedException>().swap(ScriptComponentTest::LoggedExceptions());
        DestroyScene();
        for (::Object* texture : m_Textures)
            DestroyObjectImmediate(texture);
        std::vector<::Object*>().swap(m_Textures);
        std::vector<std::string>().swap(Journal());
        m_Device.reset();
        SceneTest::Fixture::TearDown();
    }

    // A new game object, with a camera when asked.
    static Ref<E::GameObject> MakeObject(const char* name, bool withCamera)
    {
        Ref<E::GameObject> gameObject;
        Script([&] {
            gameObject = Durnex::New<E::GameObject>(S(name));
            if (withCamera)
                gameObject->AddComponent<E::Camera>();
        });
        return gameObject;
    }
    static ::Camera& CameraOf(const Ref<E::GameObject>& gameObject)
    {
        ::Camera* camera = nullptr;
        Script([&] { camera = Native<::Camera>(gameObject->GetComponent<E::Camera>()); });
        EXPECT_NE(camera, nullptr);
        return *camera;
    }
    template<class T>
    static Ref<T> AddScript(const Ref<E::GameObject>& gameObject)
    {
        Ref<T> script;
        Script([&] { script = gameObject->AddComponent<T>(); });
        EXPECT_TRUE(static_cast<bool>(script));
        return script;
    }
    static void SetEnabled(const Ref<E::DurnexBehaviour>& script, bool enabled)
    {
        Script([&] { script->set_enabled(enabled); });
    }
    RenderTexture& NamedTexture(const char* name)
    {
        auto* texture = static_cast<RenderTexture*>(CreateObjectOfClass(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->SetName(name);
        texture->SetWidth(32);
        texture->SetHeight(32);
        m_Textures.push_back(texture);
        return *texture;
    }
    // Every filter of the camera, in the order a render runs them.
    static std::vector<ImageFilter> FiltersOf(::Camera& camera)
    {
        std::vector<ImageFilter> filters = camera.GetImageFilters().GetAfterOpaque();
        const std::vector<ImageFilter>& final = camera.GetImageFilters().GetFinal();
        filters.insert(filters.end(), final.begin(), final.end());
        return filters;
    }
    // Runs the camera's filters as its render does, each from `source`.
    static void RunFilters(::Camera& camera, RenderTexture* source, RenderTexture* destination)
    {
        for (const ImageFilter& filter : FiltersOf(camera))
            filter.renderFunction(filter.behaviour, source, destination);
    }
    // Script exceptions logged with this object as context.
    static size_t ExceptionsAgainst(InstanceID context)
    {
        const auto& logged = ScriptComponentTest::LoggedExceptions();
        return static_cast<size_t>(std::count_if(logged.begin(), logged.end(),
                                                 [context](const auto& entry) { return entry.instanceId == context; }));
    }

    // Made after the engine starts and gone before it stops: its records
    // live in the engine's memory.
    std::optional<ScopedRecordingGfxDevice> m_Device;
    std::vector<::Object*> m_Textures;
};

TEST_F(RenderHookScriptTest, OnRenderObjectRunsAfterEachCameraRenderWithTheFirstStartBeforeIt)
{
    MakeObject("Eye", true);
    Ref<E::GameObject> watcher = MakeObject("Watcher", false);
    AddScript<RenderWatcher>(watcher);
    EXPECT_TRUE(Journal().empty()) << "nothing before a camera renders";

    GetCameraRegistry().RenderScreenCameras();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Watcher Start", "Watcher OnRenderObject"}));
    // The queued first start finds the script started already.
    RunDelayedCalls();
    GetCameraRegistry().RenderScreenCameras();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Watcher Start", "Watcher OnRenderObject", "Watcher OnRenderObject"}));

    // A disabled script is out of the list; enabled again it listens again.
    Ref<RenderWatcher> script;
    Script([&] { script = watcher->GetComponent<RenderWatcher>(); });
    SetEnabled(script, false);
    Journal().clear();
    GetCameraRegistry().RenderScreenCameras();
    EXPECT_TRUE(Journal().empty());
    SetEnabled(script, true);
    GetCameraRegistry().RenderScreenCameras();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Watcher OnRenderObject"}));
}

TEST_F(RenderHookScriptTest, AnOnRenderObjectExceptionIsLoggedAgainstItsScriptAndTheOthersStillRun)
{
    MakeObject("Eye", true);
    Ref<E::GameObject> first = MakeObject("First", false);
    Ref<E::GameObject> second = MakeObject("Second", false);
    Ref<RenderWatcher> raising = AddScript<RenderWatcher>(first);
    raising->raises = true;
    AddScript<RenderWatcher>(second);
    RunDelayedCalls();
    Journal().clear();

    GetCameraRegistry().RenderScreenCameras();
    GetCameraRegistry().RenderScreenCameras();
    const auto renders = std::count(Journal().begin(), Journal().end(), "Second OnRenderObject");
    EXPECT_EQ(renders, 2) << "the script after the raising one runs in both renders";
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "First OnRenderObject"), 2);
    EXPECT_EQ(ExceptionsAgainst(GetScriptObjectInstanceId(raising.Get())), 2u);
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 2u);
}

TEST_F(RenderHookScriptTest, AFilterJoinsTheCameraOfItsObjectWithTheFlagsOfItsAttributes)
{
    struct Case
    {
        const char* script;
        Ref<E::Component> (*add)(const Ref<E::GameObject>& gameObject);
        bool afterOpaque;
        bool transformsToLDR;
    };
    const Case cases[] = {
        {"PlainFilter", &AddAs<PlainFilter>, false, false},
        {"LDRFilter", &AddAs<LDRFilter>, false, true},
        {"OpaqueFilter", &AddAs<OpaqueFilter>, true, false},
        {"BothFilter", &AddAs<BothFilter>, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        Ref<E::GameObject> eye = MakeObject(c.script, true);
        ::Camera& camera = CameraOf(eye);
        Ref<E::Component> script;
        Script([&] { script = c.add(eye); });
        ASSERT_TRUE(static_cast<bool>(script));
        auto* native = Native<DurnexBehaviour>(script);
        const std::vector<ImageFilter>& chain =
            c.afterOpaque ? camera.GetImageFilters().GetAfterOpaque() : camera.GetImageFilters().GetFinal();
        const std::vector<ImageFilter>& other =
            c.afterOpaque ? camera.GetImageFilters().GetFinal() : camera.GetImageFilters().GetAfterOpaque();
        ASSERT_EQ(chain.size(), 1u);
        EXPECT_TRUE(other.empty());
        EXPECT_EQ(chain[0].behaviour, native);
        EXPECT_EQ(chain[0].transformsToLDR, c.transformsToLDR);
        EXPECT_EQ(chain[0].afterOpaque, c.afterOpaque);
        EXPECT_EQ(native->GetImageFilterCamera(), camera.GetInstanceID());

        // Leaving the lists takes the filter back; joining hands it over again.
        Script([&] { script->get_ownerGameObject()->SetActive(false); });
        EXPECT_FALSE(camera.GetImageFilters().HasAny());
        Script([&] { script->get_ownerGameObject()->SetActive(true); });
        EXPECT_EQ(FiltersOf(camera).size(), 1u);
        Script([&] { E::Object::Destroy(Ref<E::Object>(script.Get())); });
        RunDelayedCalls();
        EXPECT_FALSE(camera.GetImageFilters().HasAny()) << "destroyed with the script";
    }
}

TEST_F(RenderHookScriptTest, OnlyTheCameraPresentWhenTheScriptJoinsTakesItsFilter)
{
    // The script comes first: its object has no camera as it joins.
    Ref<E::GameObject> eye = MakeObject("Eye", false);
    Ref<PlainFilter> filter = AddScript<PlainFilter>(eye);
    Script([&] { eye->AddComponent<E::Camera>(); });
    ::Camera& camera = CameraOf(eye);
    EXPECT_FALSE(camera.GetImageFilters().HasAny());
    EXPECT_EQ(Native<DurnexBehaviour>(filter)->GetImageFilterCamera(), 0);

    // Only leaving and joining again hands the filter to the new camera.
    SetEnabled(filter, false);
    EXPECT_FALSE(camera.GetImageFilters().HasAny());
    SetEnabled(filter, true);
    ASSERT_EQ(camera.GetImageFilters().GetFinal().size(), 1u);

    // A camera on another object never gets it.
    Ref<E::GameObject> other = MakeObject("Other", true);
    EXPECT_FALSE(CameraOf(other).GetImageFilters().HasAny());

    // The camera goes first; the script leaves later without it.
    Script([&] { E::Object::DestroyImmediate(Ref<E::Object>(eye->GetComponent<E::Camera>().Get())); });
    SetEnabled(filter, false);
    SetEnabled(filter, true);
    EXPECT_EQ(Native<DurnexBehaviour>(filter)->GetImageFilterCamera(), 0);
}

TEST_F(RenderHookScriptTest, TheFilterHandsTheScriptBothTexturesAfterTheFirstStart)
{
    Ref<E::GameObject> eye = MakeObject("Eye", true);
    AddScript<PlainFilter>(eye);
    ::Camera& camera = CameraOf(eye);
    RenderTexture& source = NamedTexture("source");
    RenderTexture& destination = NamedTexture("destination");

    RunFilters(camera, &source, &destination);
    RunFilters(camera, &source, nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Eye Start", "Eye plain source -> destination", "Eye plain source -> screen"}));
}

TEST_F(RenderHookScriptTest, AFilterExceptionIsLoggedAgainstItsScriptAndTheChainGoesOn)
{
    Ref<E::GameObject> eye = MakeObject("Eye", true);
    Ref<RaisingFilter> raising = AddScript<RaisingFilter>(eye);
    AddScript<PlainFilter>(eye);
    ::Camera& camera = CameraOf(eye);
    RenderTexture& source = NamedTexture("source");
    RunDelayedCalls();
    Journal().clear();

    RunFilters(camera, &source, nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Eye raising source -> screen", "Eye plain source -> screen"}));
    EXPECT_EQ(ExceptionsAgainst(GetScriptObjectInstanceId(raising.Get())), 1u);
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions().size(), 1u);
}
} // namespace
} // namespace RenderHookScriptTests
