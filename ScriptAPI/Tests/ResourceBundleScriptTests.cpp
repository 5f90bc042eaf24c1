// OrvelEngine.Resources, OrvelEngine.AssetBundle and the request classes as
// script code reaches them: through the script classes, on the player's
// start-up, into the resource manager (filled through its own reading of
// its streamed form), the built-in resources and a bundle's index.
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/AssetBundleCreateRequest.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"
#include "ScriptAPI/AssetBundle.h"
#include "ScriptAPI/AssetBundleCreateRequest.h"
#include "ScriptAPI/AssetBundleRequest.h"
#include "ScriptAPI/AudioSource.h"
#include "ScriptAPI/ResourceRequest.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace ResourceBundleScriptTests
{
namespace
{
using namespace SceneTest;
using resource_manager_test::ById;
using resource_manager_test::ResourceManagerStream;

class ResourceScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (ResourceManagerInstance() == nullptr)
        {
            m_Resources = CreateObjectOfClass(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_Resources, nullptr);
            SetManagerInContext(kResourceManagerSlot, m_Resources);
        }
        // One path holding a script-made asset and then a game object.
        Script([&] {
            m_Notebook = E::ScriptableObject::CreateInstance<Notebook>();
            m_Hero = Durnex::New<E::GameObject>(S("Hero"));
        });
        ASSERT_NE(m_Notebook.Get(), nullptr);
        ResourceManagerStream stream;
        stream.container = {{"things/hero", ById(Native(m_Notebook)->GetInstanceID())},
                            {"things/hero", ById(Native(m_Hero)->GetInstanceID())}};
        ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) {
            static_cast<ResourceManager*>(ResourceManagerInstance())->ReadObjectData(transfer);
        }));
    }
    void TearDown() override
    {
        if (m_Bundle != nullptr)
            DeleteObject(m_Bundle);
        if (::Object* notebook = m_Notebook.Get() != nullptr ? Native(m_Notebook) : nullptr)
            DeleteObject(notebook);
        m_Notebook = nullptr;
        m_Hero = nullptr;
        if (m_Resources != nullptr)
        {
            SetManagerInContext(kResourceManagerSlot, nullptr);
            DeleteObject(m_Resources);
        }
        Fixture::TearDown();
    }

    // "Namespace.Class: message" of the script exception the call raised.
    template<class Call>
    static std::string Raised(Call&& call)
    {
        System::Exception* raised = RaisedBy(call);
        return raised != nullptr ? ClassNameOf(raised) + ": " + MessageOf(raised) : std::string("(none)");
    }

    // A bundle whose index holds the hero under "hero".
    Ref<E::AssetBundle> MakeBundle()
    {
        m_Bundle = static_cast<AssetBundle*>(CreateObjectOfClass(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(m_Bundle, nullptr);
        AssetBundle::Container container;
        AssetInfo info;
        info.asset = PPtr<::Object>(Native(m_Hero)->GetInstanceID());
        container.emplace("hero", info);
        m_Bundle->SetContainer(std::move(container));
        return Durnex::Cast<E::AssetBundle>(GetOrCreateScriptObject(m_Bundle));
    }

    ::Object* m_Resources = nullptr;
    AssetBundle* m_Bundle = nullptr;
    Ref<Notebook> m_Notebook;
    Ref<E::GameObject> m_Hero;
};

TEST_F(ResourceScriptTest, LoadFindsThePathInAnyCaseAndFallsBackToAGameObjectsComponent)
{
    Script([&] {
        // The asset itself, whatever the letter case of the path.
        EXPECT_EQ(E::Resources::Load(S("Things/HERO"), TypeOf<Notebook>()).Get(), m_Notebook.Get());
        EXPECT_EQ(E::Resources::Load(S("things/hero"), TypeOf<Notebook>()).Get(), m_Notebook.Get());
        // Any object: the first entry.
        EXPECT_EQ(E::Resources::Load(S("THINGS/hero")).Get(), m_Notebook.Get());
        EXPECT_EQ(E::Resources::Load(S("things/hero"), TypeOf<E::GameObject>()).Get(), m_Hero.Get());
        // A component type: the game object's component, past the asset that is not one.
        EXPECT_EQ(E::Resources::Load(S("things/hero"), TypeOf<E::Transform>()).Get(), m_Hero->get_transform().Get());
        // Nothing under the path fits.
        EXPECT_EQ(E::Resources::Load(S("things/hero"), TypeOf<E::AudioSource>()).Get(), nullptr);
        EXPECT_EQ(E::Resources::Load(S("things/villain")).Get(), nullptr);
    });
}

TEST_F(ResourceScriptTest, ANullTypeRaisesBeforeAnyLookup)
{
    EXPECT_EQ(Raised([] { E::Resources::Load(S("things/hero"), Ref<System::Type>()); }), "System.NullReferenceException: (null)");
    EXPECT_EQ(Raised([] { E::Resources::Load(S(""), Ref<System::Type>()); }), "System.NullReferenceException: (null)");
    EXPECT_EQ(Raised([] { E::Resources::GetBuiltinResource(Ref<System::Type>(), S("")); }),
              "System.NullReferenceException: (null)");
    EXPECT_EQ(Raised([] { E::Resources::GetBuiltinResource(TypeOf<E::Object>(), S("")); }), "System.ArgumentException: Invalid path");
    Script([] { EXPECT_EQ(E::Resources::GetBuiltinResource(TypeOf<E::Object>(), S("No-Such.shader")).Get(), nullptr); });
}

TEST_F(ResourceScriptTest, ResourceRequestLoadsItsPathAndType)
{
    Script([&] {
        Ref<E::ResourceRequest> request = Durnex::New<E::ResourceRequest>();
        request->m_Path = S("Things/Hero");
        request->m_Type = TypeOf<E::Transform>();
        EXPECT_EQ(request->get_loadedAsset().Get(), m_Hero->get_transform().Get());
    });
}

TEST_F(ResourceScriptTest, FindObjectsOfTypeAllGivesAnArrayOfTheType)
{
    Script([&] {
        Ref<Durnex::Array<Ref<Notebook>>> notebooks = E::Resources::FindObjectsOfTypeAll<Notebook>();
        ASSERT_NE(notebooks.Get(), nullptr);
        ASSERT_EQ(notebooks->Length(), 1);
        EXPECT_EQ((*notebooks)[0].Get(), m_Notebook.Get());
        EXPECT_EQ(E::Resources::CastObjectArray<Notebook>(nullptr).Get(), nullptr);
    });
}

TEST_F(ResourceScriptTest, BundleLoadTakesOnlyStoredObjectsOfTheType)
{
    Ref<E::AssetBundle> bundle;
    Script([&] {
        bundle = MakeBundle();
        ASSERT_NE(bundle.Get(), nullptr);
        EXPECT_EQ(bundle->Load(S("HERO"), TypeOf<E::GameObject>()).Get(), m_Hero.Get());
        // No search of the game object's components.
        EXPECT_EQ(bundle->Load(S("hero"), TypeOf<E::Transform>()).Get(), nullptr);
        EXPECT_EQ(bundle->Load(S("villain"), TypeOf<E::Object>()).Get(), nullptr);

        Ref<E::AssetBundleRequest> request = Durnex::New<E::AssetBundleRequest>();
        request->m_AssetBundle = bundle;
        request->m_Path = S("hero");
        request->m_Type = TypeOf<E::Object>();
        EXPECT_EQ(request->get_loadedAsset().Get(), m_Hero.Get());
    });
    EXPECT_EQ(Raised([&] { bundle->Load(S("hero"), Ref<System::Type>()); }), "System.NullReferenceException: (null)");
    EXPECT_EQ(ClassNameOf(RaisedBy([] { Durnex::New<E::AssetBundleRequest>()->get_loadedAsset(); })), "System.NullReferenceException");
    // A destroyed bundle.
    DeleteObject(m_Bundle);
    m_Bundle = nullptr;
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { bundle->Load(S("hero"), TypeOf<E::Object>()); })), "System.NullReferenceException");
}

TEST_F(ResourceScriptTest, BundleCreateRequestReadsItsOperation)
{
    // Made by script code: no operation to read through.
    EXPECT_EQ(Raised([] { Durnex::New<E::AssetBundleCreateRequest>()->get_assetBundle(); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(Raised([] { Durnex::New<E::AssetBundleCreateRequest>()->DisableCompatibilityChecks(); }),
              "System.NullReferenceException: GetRef");

    auto* operation = new ::AssetBundleCreateRequest();
    Ref<E::AssetBundleCreateRequest> request;
    Script([&] {
        request = Durnex::New<E::AssetBundleCreateRequest>();
        request->m_Ptr = operation;
        EXPECT_EQ(request->get_assetBundle().Get(), nullptr) << "not made yet";
        request->DisableCompatibilityChecks();
    });
    EXPECT_FALSE(operation->GetCheckCompatibility());
    Ref<E::AssetBundle> bundle;
    Script([&] { bundle = MakeBundle(); });
    operation->Complete(m_Bundle);
    EXPECT_TRUE(operation->HasFinished());
    Script([&] { EXPECT_EQ(request->get_assetBundle().Get(), bundle.Get()); });
    // The script object's reference goes the way its finalizer drops it.
    Script([&] { request->Finalize(); });
    request->m_Ptr = nullptr;
}
} // namespace
} // namespace ResourceBundleScriptTests
