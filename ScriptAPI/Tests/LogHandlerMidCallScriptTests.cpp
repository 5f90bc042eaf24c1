// Script calls that log part way through while a script log handler
// listens: the handler hears the entry at once and may destroy the very
// object the call is working on; the call then stops short of it.
#include <algorithm>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace LogHandlerMidCallScriptTests
{
namespace
{
using namespace SceneTest;
using E::Application;

std::vector<InstanceID>& TexturesBeforeTheCall()
{
    static std::vector<InstanceID> s_Ids;
    return s_Ids;
}

int& ObjectsTheHandlerDestroyed()
{
    static int s_Count = 0;
    return s_Count;
}

Ref<E::GameObject>& GameObjectToDestroy()
{
    static Ref<E::GameObject> s_Target;
    return s_Target;
}

std::vector<InstanceID> LiveTextureIds()
{
    std::vector<InstanceID> ids;
    FindAllObjectIdsOfClass(Texture2D::kClassID, &ids, true);
    return ids;
}

// Script code that tidies up every texture it did not know of, through the
// script classes; the one being made is among them.
void DestroyUnknownTextures(Ref<System::String>, Ref<System::String>, int32_t)
{
    Ref<Durnex::Array<Ref<E::Texture2D>>> all = E::Resources::FindObjectsOfTypeAll<E::Texture2D>();
    for (int32_t i = 0; all.Get() != nullptr && i < all->Length(); ++i)
    {
        Ref<E::Texture2D> texture = (*all)[i];
        ::Object* native = static_cast<::Object*>(GetScriptObjectNativePtr(texture.Get()));
        const std::vector<InstanceID>& known = TexturesBeforeTheCall();
        if (native == nullptr || std::find(known.begin(), known.end(), native->GetInstanceID()) != known.end())
            continue;
        E::Object::DestroyImmediate(texture);
        ++ObjectsTheHandlerDestroyed();
    }
}

// Script code that destroys one game object at the first entry it hears.
void DestroyTheGameObject(Ref<System::String>, Ref<System::String>, int32_t)
{
    Ref<E::GameObject> target = GameObjectToDestroy();
    GameObjectToDestroy() = Ref<E::GameObject>();
    if (target.Get() == nullptr)
        return;
    E::Object::DestroyImmediate(target);
    ++ObjectsTheHandlerDestroyed();
}

class LogHandlerMidCallTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ObjectsTheHandlerDestroyed() = 0;
    }
    void TearDown() override
    {
        Script([] { Application::SetLogHandler(Ref<Application::LogHandler>()); });
        std::vector<InstanceID>().swap(TexturesBeforeTheCall());
        GameObjectToDestroy() = Ref<E::GameObject>();
        for (InstanceID id : m_Made)
        {
            if (::Object* gameObject = FindLiveObject(id))
                DestroyObjectImmediate(gameObject);
        }
        std::vector<InstanceID>().swap(m_Made);
        Fixture::TearDown();
    }
    GameObject& Make(const char* name, std::initializer_list<const char*> components)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, components);
        m_Made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    // By id: a handler may destroy them.
    std::vector<InstanceID> m_Made;
};

TEST_F(LogHandlerMidCallTest, AHandlerThatDestroysARefusedNewTextureLeavesNothingToDeleteTwice)
{
    struct Case
    {
        int32_t width, height, format;
        const char* logged;
    };
    Script([] { Application::SetLogHandler(Application::LogHandler::Create<&DestroyUnknownTextures>()); });
    for (const Case& c : {Case{10001, 4, 5, "Texture has out of range width / height"},
                          Case{4, -1, 5, "Texture has out of range width / height"}, Case{4, 4, 999, "TextureFormat is invalid!"}})
    {
        SCOPED_TRACE(c.logged);
        TexturesBeforeTheCall() = LiveTextureIds();
        ObjectsTheHandlerDestroyed() = 0;
        m_Log->Clear();
        Ref<E::Texture2D> failed;
        System::Exception* raised = RaisedBy([&] {
            failed = Durnex::New<E::Texture2D>(); // the bare script object, not yet bound
            E::Texture2D::Internal_Create(failed, c.width, c.height, c.format, false, false, nullptr);
        });
        EXPECT_EQ(ClassNameOf(raised) + ": " + MessageOf(raised),
                  "OrvelEngine.OrvelException: Failed to create texture because of invalid parameters.");
        EXPECT_TRUE(m_Log->HasError(c.logged));
        EXPECT_EQ(ObjectsTheHandlerDestroyed(), 1) << "the handler found the half-made texture";
        EXPECT_EQ(GetScriptObjectNativePtr(failed.Get()), nullptr) << "the script object stays unbound";
        EXPECT_EQ(LiveTextureIds(), TexturesBeforeTheCall()) << "no texture is left behind";
    }
}

// A slot that names an object of another class (damaged data) logs as it
// is read; the handler destroys the renderer's game object then.
TEST_F(LogHandlerMidCallTest, ReadingTheMaterialSlotsStopsAtARendererTheHandlerDestroyed)
{
    GameObject& box = Make("Box", {"Transform", "MeshRenderer"});
    GameObject& stray = Make("Stray", {"Transform"});
    auto& native = *static_cast<::Renderer*>(box.FindComponent(::Renderer::kClassID));
    native.ResizeMaterials(3);
    native.SetMaterial(stray.GetInstanceID(), 0);
    native.SetMaterial(stray.GetInstanceID(), 2);
    const InstanceID rendererId = native.GetInstanceID();
    Ref<E::Renderer> renderer(static_cast<E::Renderer*>(GetOrCreateScriptObject(&native)));
    GameObjectToDestroy() = Ref<E::GameObject>(static_cast<E::GameObject*>(GetOrCreateScriptObject(&box)));
    Script([] { Application::SetLogHandler(Application::LogHandler::Create<&DestroyTheGameObject>()); });

    Ref<Durnex::Array<Ref<E::Material>>> read;
    Script([&] { read = renderer->get_sharedMaterials(); });

    EXPECT_EQ(ObjectsTheHandlerDestroyed(), 1) << "the first slot logged";
    EXPECT_EQ(FindLiveObject(rendererId), nullptr);
    ASSERT_NE(read.Get(), nullptr);
    ASSERT_EQ(read->Length(), 3) << "as many elements as there were slots";
    for (int32_t i = 0; i < read->Length(); ++i)
    {
        EXPECT_EQ((*read)[i].Get(), nullptr) << i;
    }
    EXPECT_NE(RaisedBy([&] { renderer->get_sharedMaterials(); }), nullptr) << "the renderer is gone";
}
} // namespace
} // namespace LogHandlerMidCallScriptTests

namespace LogHandlerMidCallScriptTests
{
namespace
{
// The bounds of a game object not shown come from its mesh filter's mesh; a
// mesh slot naming another class logs as it is read, and the handler
// destroys the game object then: no transform of it is read afterwards.
TEST_F(LogHandlerMidCallTest, BoundsOfAnObjectTheHandlerDestroyedWhileItsMeshWasReadAreZero)
{
    GameObject& rock = Make("Rock", {"Transform", "MeshFilter", "MeshRenderer"});
    GameObject& stray = Make("Stray", {"Transform"});
    static_cast<::MeshFilter*>(rock.FindComponent(::MeshFilter::kClassID))->SetSharedMesh(stray.GetInstanceID());
    rock.SetActive(false);
    auto& native = *static_cast<::Renderer*>(rock.FindComponent(::Renderer::kClassID));
    Ref<E::Renderer> renderer(static_cast<E::Renderer*>(GetOrCreateScriptObject(&native)));
    GameObjectToDestroy() = Ref<E::GameObject>(static_cast<E::GameObject*>(GetOrCreateScriptObject(&rock)));
    Script([] { Application::SetLogHandler(Application::LogHandler::Create<&DestroyTheGameObject>()); });

    E::Bounds bounds;
    Script([&] { bounds = renderer->get_bounds(); });

    EXPECT_EQ(ObjectsTheHandlerDestroyed(), 1) << "the mesh slot logged";
    EXPECT_EQ(bounds.m_Center, E::Vector3(0, 0, 0));
    EXPECT_EQ(bounds.m_Extent, E::Vector3(0, 0, 0));
}
} // namespace
} // namespace LogHandlerMidCallScriptTests
