// The mesh, renderer and screen script classes on the player's start-up:
// script code builds meshes and hands them to filters, reads and sets a
// renderer's material slots and sorting, and asks the screen. Mesh misuse
// only logs; a missing receiver raises.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Shaders/ShaderScriptCalls.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace MeshScriptClassTests
{
using namespace SceneTest;

namespace
{
// The tests work on script-side objects inside Script(...), then check the same state on the
// engine object that Native<> answers, or the lines collected in m_Log. MakeWith and MakeMaterial
// build the game objects and materials, and TearDown destroys what is left, so a test cleans up by
// hand only where order matters. Log messages pile up, so a test that counts them clears the log
// first. The draw test also swaps in a device whose buffers count their draws. The names listed
// here are looked up one by one by the binding test.
const char* const kMeshCalls[] = {
    "OrvelEngine.MeshFilter::get_sharedMesh", "OrvelEngine.MeshFilter::set_sharedMesh",
    "OrvelEngine.Mesh::Internal_Create",      "OrvelEngine.Mesh::Clear",
    "OrvelEngine.Mesh::get_vertices",         "OrvelEngine.Mesh::set_vertices",
    "OrvelEngine.Mesh::set_normals",          "OrvelEngine.Mesh::set_uv",
    "OrvelEngine.Mesh::set_uv2",              "OrvelEngine.Mesh::set_colors",
    "OrvelEngine.Mesh::RecalculateBounds",    "OrvelEngine.Mesh::RecalculateNormals",
    "OrvelEngine.Mesh::Optimize",             "OrvelEngine.Mesh::set_triangles",
    "OrvelEngine.Mesh::SetTriangles",         "OrvelEngine.Mesh::set_subMeshCount",
    "OrvelEngine.Mesh::set_boneWeights",      "OrvelEngine.Mesh::set_bindposes",
    "OrvelEngine.Mesh::MarkDynamic",          "OrvelEngine.SkinnedMeshRenderer::set_bones",
    "OrvelEngine.SkinnedMeshRenderer::get_sharedMesh", "OrvelEngine.SkinnedMeshRenderer::set_sharedMesh",
    "OrvelEngine.Renderer::get_enabled",      "OrvelEngine.Renderer::set_enabled",
    "OrvelEngine.Renderer::get_material",     "OrvelEngine.Renderer::set_material",
    "OrvelEngine.Renderer::set_sharedMaterial", "OrvelEngine.Renderer::get_sharedMaterial",
    "OrvelEngine.Renderer::get_sharedMaterials", "OrvelEngine.Renderer::set_sharedMaterials",
    "OrvelEngine.Renderer::get_sortingLayerID", "OrvelEngine.Renderer::set_sortingLayerID",
    "OrvelEngine.Renderer::get_sortingOrder", "OrvelEngine.Renderer::set_sortingOrder",
    "OrvelEngine.Screen::get_width",          "OrvelEngine.Screen::get_height",
    "OrvelEngine.Screen::get_dpi",            "OrvelEngine.Screen::set_sleepTimeout",
    "OrvelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
};

// One subshader with one pass is enough: the draw test needs pass 0 to exist for SetPass(0) to
// succeed.
constexpr const char* kPlainShader = "Shader \"Plain\" { SubShader { Pass { } } }";

// Builds a script array as long as the list and fills it in order; an empty list gives an array of
// length 0, not null. The tests call it inside Script, since it makes a script object.
template<class T>
Ref<Durnex::Array<T>> ArrayOf(std::initializer_list<T> values)
{
    Ref<Durnex::Array<T>> array = Durnex::Array<T>::New(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

// Counts the submesh draws of the buffers it makes.
class DrawCountingDevice : public RecordingGfxDevice
{
public:
    // Adds counting on top of the recording buffer. It refers to a counter owned by the device, so
    // a buffer must not draw after its device is gone.
    class CountingVBO : public RecordingVBO
    {
    public:
        explicit CountingVBO(int& draws) : m_Draws(draws) {}
        void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology, uint32_t firstVertex,
                     uint32_t vertexCount) override
        {
            // Counts first, then forwards with the arguments unchanged, so the recording works as
            // it does without the counter.
            ++m_Draws;
            RecordingVBO::DrawVBO(channels, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
        }

    private:
        int& m_Draws;
    };
    // The base version is not called, so the buffer is linked to the device and entered in the
    // live list here before it is handed out.
    VBO* CreateVBO() override
    {
        auto* vbo = new CountingVBO(draws);
        LinkVBO(*vbo);
        m_LiveVBOs.push_back(vbo);
        return vbo;
    }
    // One total for all buffers of this device. It is never reset, so expectations add up: 2
    // draws, then 1 more, gives 3.
    int draws = 0;
};

class MeshScriptClass : public Fixture
{
protected:
    // Order matters: game objects go first, then the meshes, materials and shaders still alive,
    // and the base teardown last, while the engine is still up for the destroying.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediate(gameObject);
        {
            // Memory of the engine's allocators goes back before they do.
            std::vector<::Object*> made;
            // Searching and destroying are separate loops, so no object goes away while a search
            // is running. This also catches objects no test recorded, such as the shaders from
            // MakeMaterial.
            for (ClassID classId : {::Mesh::kClassID, ::Material::kClassID, ::Shader::kClassID})
                FindAllObjectsOfClass(classId, &made, false);
            for (::Object* object : made)
                DestroyObjectImmediate(object);
        }
        // clear() would keep the vector's capacity. Swapping with a temporary frees the buffer at
        // the end of this statement, before the base teardown.
        std::vector<GameObject*>().swap(m_GameObjects);
        Fixture::TearDown();
    }

    // A game object made by script code with the component of type T.
    template<class T>
    Ref<T> MakeWith(const char* name)
    {
        // Declared outside the lambda so that the reference outlives the Script call that fills
        // it.
        Ref<T> component;
        Script([&] {
            Ref<E::GameObject> gameObject = Durnex::New<E::GameObject>(S(name));
            component = Durnex::As<T>(gameObject->AddComponent(TypeOf<T>()).Get());
            // Recording the engine object, not the script one, is what lets TearDown destroy it.
            m_GameObjects.push_back(Native<GameObject>(gameObject));
        });
        return component;
    }
    // Builds a new shader and a material on it for each call, then answers the material's script
    // object. Neither is recorded; TearDown finds both by class.
    Ref<E::Material> MakeMaterial(const char* name)
    {
        auto& shader = *static_cast<::Shader*>(CreateObjectOfClass(::Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The text is set before the material is made, so the material is built on a shader that
        // already has its pass.
        shader.SetScriptText(kPlainShader);
        ::Material* material = ::Material::CreateWithShader(&shader, 0);
        material->SetName(name);
        return Ref<E::Material>(static_cast<E::Material*>(GetOrCreateScriptObject(material)));
    }
    // Raises inside script code and answers the exception's class name.
    template<class Call>
    static std::string RaisedName(Call&& call)
    {
        // RaisedBy answers null when nothing was raised, so tests that expect no exception compare
        // its result directly and do not come through here.
        return ClassNameOf(RaisedBy(call));
    }

    // Filled by MakeWith. A test that makes a game object in another way has to add it itself, as
    // the material slot test does with its box.
    std::vector<GameObject*> m_GameObjects;
};

// Checks two separate things for each name: that the manifest lists it (an index of 0 or more) and
// that an entry resolves for it. A new call is covered only once it is added to kMeshCalls.
TEST_F(MeshScriptClass, EveryCallIsBoundUnderItsManifestName)
{
    for (const char* name : kMeshCalls)
    {
        // EXPECT, not ASSERT, so that one run reports every name that fails.
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
}

TEST_F(MeshScriptClass, AScriptBuiltMeshOnAFilterReadsBackEqual)
{
    Ref<E::MeshFilter> filter = MakeWith<E::MeshFilter>("Quad");
    Script([&] {
        Ref<E::Mesh> mesh = Durnex::New<E::Mesh>();
        ::Mesh* native = Native<::Mesh>(mesh);
        // A failed ASSERT inside the lambda leaves only the lambda; the checks after Script still
        // run.
        ASSERT_NE(native, nullptr) << "every script-made mesh is an engine mesh";
        EXPECT_TRUE(native->IsReadable());
        EXPECT_LT(native->GetInstanceID(), 0) << "made at run time";

        // The positions come first and set the vertex count to 4. The uv and colour arrays have
        // the same length, and the triangle indices stay within 0 to 3.
        mesh->set_vertices(ArrayOf<E::Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
        mesh->set_uv(ArrayOf<E::Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
        mesh->set_colors(ArrayOf<E::Color>({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.5F}}));
        mesh->set_triangles(ArrayOf<int32_t>({0, 2, 1, 0, 3, 2}));
        mesh->RecalculateBounds();
        filter->set_sharedMesh(mesh);
        EXPECT_EQ(filter->get_sharedMesh().Get(), mesh.Get()) << "the filter hands back the same script object";

        Ref<Durnex::Array<E::Vector3>> vertices = mesh->get_vertices();
        ASSERT_EQ(vertices->get_Length(), 4);
        EXPECT_EQ((*vertices)[2].x, 1.0F);
        EXPECT_EQ((*vertices)[2].y, 1.0F);
        EXPECT_EQ((*vertices)[3].y, 1.0F);
        // CopyUvChannel gets a bare pointer, so the buffer must already have room for all 4
        // vertices.
        std::vector<Vector2f> uv(4);
        native->CopyUvChannel(0, uv.data());
        EXPECT_EQ(uv[1].x, 1.0F);
        EXPECT_EQ(uv[3].y, 1.0F);
        std::vector<uint32_t> triangles;
        native->GetTriangles(triangles);
        // The index order must survive as well as the values, since it decides which way each
        // triangle faces.
        EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
        // The quad spans x from 0 to 1, so the centre is (0 + 1) / 2 = 0.5.
        EXPECT_FLOAT_EQ(native->GetBounds().GetCenter().x, 0.5F);

        // Clear() keeps the layout but drops the vertices.
        mesh->Clear();
        EXPECT_EQ(mesh->get_vertices()->get_Length(), 0);
    });
    // Clear() emptied the mesh but did not replace it, so the filter still points to the same
    // engine object.
    EXPECT_EQ(Native<::MeshFilter>(filter)->GetMeshPPtr().Get(), Native<::Mesh>(filter->get_sharedMesh()));
    // front() is evaluated only when the check fails, that is, when there is a message; on an
    // empty log it is never called.
    EXPECT_TRUE(m_Log->Messages().empty()) << m_Log->Messages().front();
}

// The positions come back bit for bit whatever their count: on either side of
// where the copy switches from a plain copy to one that asks for the new
// array's lines ahead, and a count of many lines with a tail.
TEST_F(MeshScriptClass, PositionsReadBackBitForBitAtEveryCount)
{
    Script([&] {
        Ref<E::Mesh> mesh = Durnex::New<E::Mesh>();
        // At 12 bytes a position, 21845 take 262140 bytes and 21846 take 262152, so they lie on
        // either side of 262144 (256 KiB). 60001 take 720012 bytes: 11250 lines of 64 bytes and a
        // tail of 12.
        for (int32_t count : {86, 21845, 21846, 21937, 60001})
        {
            Ref<Durnex::Array<E::Vector3>> positions = Durnex::Array<E::Vector3>::New(count);
            for (int32_t i = 0; i < count; ++i)
            {
                // Each component follows its own pattern, so shifted or swapped data shows up. For
                // i = 0 the y value is -0.0F, which equals 0.0F as a float but differs in its
                // bits.
                const auto f = static_cast<float>(i);
                (*positions)[i] = E::Vector3{f * 0.25F, -static_cast<float>(i % 977), 1.0F / (f + 1.0F)};
            }
            // The same mesh is used for all counts, so each round also replaces the positions of
            // the round before.
            mesh->set_vertices(positions);
            Ref<Durnex::Array<E::Vector3>> back = mesh->get_vertices();
            // Must stop here on a mismatch: the memcmp below reads count positions from both
            // arrays.
            ASSERT_EQ(back->get_Length(), count);
            EXPECT_EQ(std::memcmp(back->Data(), positions->Data(), sizeof(E::Vector3) * static_cast<size_t>(count)), 0)
                << count << " positions";
        }
    });
}

TEST_F(MeshScriptClass, UnreadableMeshesLogAndEmptyOnesAnswerEmpty)
{
    Ref<E::Mesh> mesh;
    Script([&] { mesh = Durnex::New<E::Mesh>(); });
    ::Mesh& native = *Native<::Mesh>(mesh);
    // The name appears in the expected messages below.
    native.SetName("Locked");

    // Readable but without positions: an empty array, nothing logged.
    m_Log->Clear();
    Script([&] { EXPECT_EQ(mesh->get_vertices()->get_Length(), 0); });
    EXPECT_TRUE(m_Log->Messages().empty());

    // set_triangles(null) leaves one submesh without triangles.
    Script([&] {
        // Starting from three submeshes shows that the null array really brings the count down to
        // one.
        mesh->set_subMeshCount(3);
        mesh->set_triangles(nullptr);
    });
    ASSERT_EQ(native.GetSubMeshCount(), 1u);
    EXPECT_EQ(native.GetSubMesh(0).indexCount, 0u);

    // Only now, because the checks above need a readable mesh. It stays unreadable to the end of
    // the test.
    native.SetIsReadable(false);
    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    // The lambdas hold mesh by reference and run within this function. Null arguments are enough,
    // as the one message expected is the refusal and not a complaint about the argument.
    const std::vector<Case> cases = {
        {"Not allowed to access vertices on mesh 'Locked'", [&] { EXPECT_EQ(mesh->get_vertices()->get_Length(), 0); }},
        {"Not allowed to access vertices on mesh 'Locked'", [&] { mesh->set_vertices(ArrayOf<E::Vector3>({{1, 2, 3}})); }},
        {"Not allowed to access normals on mesh 'Locked'", [&] { mesh->set_normals(nullptr); }},
        {"Not allowed to access uv on mesh 'Locked'", [&] { mesh->set_uv(nullptr); }},
        {"Not allowed to access uv2 on mesh 'Locked'", [&] { mesh->set_uv2(nullptr); }},
        {"Not allowed to access colors on mesh 'Locked'", [&] { mesh->set_colors(nullptr); }},
        {"Not allowed to access triangles on mesh 'Locked'", [&] { mesh->set_triangles(nullptr); }},
        {"Not allowed to call SetTriangles() on mesh 'Locked'", [&] { mesh->SetTriangles(nullptr, 0); }},
        {"Not allowed to call RecalculateBounds() on mesh 'Locked'", [&] { mesh->RecalculateBounds(); }},
        {"Not allowed to call RecalculateNormals() on mesh 'Locked'", [&] { mesh->RecalculateNormals(); }},
    };
    for (const Case& c : cases)
    {
        // Cleared for every case, so the count of one below belongs to this call alone.
        m_Log->Clear();
        Script(c.call);
        ASSERT_EQ(m_Log->Messages().size(), 1u) << c.message << ": logged once per call";
        EXPECT_EQ(m_Log->Messages()[0], c.message);
    }
    // One of the cases passes a single position; had it got through, the count would be 1.
    EXPECT_EQ(native.GetVertexCount(), 0u) << "the unreadable mesh was left alone";

    // MarkDynamic and Optimize do nothing, silently.
    m_Log->Clear();
    // The mesh is still unreadable here, so the silence also shows that neither call reports that.
    Script([&] {
        mesh->MarkDynamic();
        mesh->Optimize();
    });
    EXPECT_FALSE(native.IsDynamic());
    EXPECT_TRUE(m_Log->Messages().empty());
}

TEST_F(MeshScriptClass, ADestroyedMeshRaisesBeforeAnythingIsLoggedExceptForNegativeSubmeshCounts)
{
    Ref<E::Mesh> mesh;
    Script([&] { mesh = Durnex::New<E::Mesh>(); });
    // Made unreadable before it is destroyed, so that both complaints could apply and the test can
    // tell which comes first.
    Native<::Mesh>(mesh)->SetIsReadable(false);
    // Only the engine object goes. The script reference stays non-null, so the calls below have a
    // receiver with nothing behind it.
    DestroyObjectImmediate(Native<::Mesh>(mesh));
    m_Log->Clear();
    EXPECT_EQ(RaisedName([&] { mesh->set_vertices(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedName([&] { mesh->get_vertices(); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedName([&] { mesh->set_subMeshCount(2); }), "System.NullReferenceException");
    EXPECT_TRUE(m_Log->Messages().empty()) << "the missing mesh raises before the unreadable one would log";

    // A negative count is refused before the mesh is looked up: -1 logs, while 2 on the same
    // destroyed mesh raised above.
    EXPECT_EQ(RaisedBy([&] { mesh->set_subMeshCount(-1); }), nullptr);
    ASSERT_EQ(m_Log->Messages().size(), 1u);
    EXPECT_EQ(m_Log->Messages()[0], "subMeshCount can't be set to negative value");
    EXPECT_EQ(RaisedBy([&] { mesh->Optimize(); }), nullptr) << "Optimize never touches the mesh";
}

// A count far past any material list only logs: the mesh keeps its submeshes
// and their triangles instead of reserving memory for the count.
TEST_F(MeshScriptClass, AnOversizedSubmeshCountLogsAndLeavesTheMeshAlone)
{
    Ref<E::Mesh> mesh;
    Script([&] {
        mesh = Durnex::New<E::Mesh>();
        mesh->set_vertices(ArrayOf<E::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        mesh->set_subMeshCount(2);
        // The triangle goes into the second submesh, so it would be lost if a refused count cut
        // the list down or rebuilt it.
        mesh->SetTriangles(ArrayOf<int32_t>({0, 1, 2}), 1);
    });
    ::Mesh& native = *Native<::Mesh>(mesh);
    // 65537 is the first count refused; 16777216 and 2147483647 stand for sizes where reserving
    // memory would hurt.
    for (const int32_t count : {(1 << 16) + 1, 1 << 24, std::numeric_limits<int32_t>::max()})
    {
        SCOPED_TRACE(count);
        m_Log->Clear();
        EXPECT_EQ(RaisedBy([&] { mesh->set_subMeshCount(count); }), nullptr);
        ASSERT_EQ(m_Log->Messages().size(), 1u);
        EXPECT_EQ(m_Log->Messages()[0],
                  "Mesh.subMeshCount is too large. A mesh may not have more than 65536 submeshes.");
        // Stops before submesh 1 is read if it is no longer there.
        ASSERT_EQ(native.GetSubMeshCount(), 2u);
        std::vector<uint32_t> triangles;
        native.GetSubMeshTriangles(triangles, 1);
        EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2}));
    }

    // The most a renderer's material list holds is still a count a mesh takes.
    m_Log->Clear();
    // The limit is inclusive: 65536 passes and 65537 does not.
    Script([&] { mesh->set_subMeshCount(1 << 16); });
    EXPECT_EQ(native.GetSubMeshCount(), 65536u);
    EXPECT_TRUE(m_Log->Messages().empty());
}

TEST_F(MeshScriptClass, BoneWeightsAndBindPosesReachTheMesh)
{
    Script([&] {
        Ref<E::Mesh> mesh = Durnex::New<E::Mesh>();
        mesh->set_vertices(ArrayOf<E::Vector3>({{0, 0, 0}, {1, 0, 0}}));
        E::BoneWeight first{}, second{};
        first.set_firstWeight(1.0F);
        second.set_firstWeight(0.25F);
        second.set_secondWeight(0.75F);
        second.set_secondBoneIndex(1);
        // One entry per vertex, two for two. The second splits its weight as 0.25 + 0.75 = 1 and
        // names bone 1, so there are two bind poses for indices 0 and 1.
        mesh->set_boneWeights(ArrayOf<E::BoneWeight>({first, second}));
        mesh->set_bindposes(ArrayOf<E::Matrix4x4>({E::Matrix4x4::get_identityMatrix(), E::Matrix4x4::get_identityMatrix()}));
        ::Mesh* native = Native<::Mesh>(mesh);
        ASSERT_EQ(native->GetSkin().size(), 2u);
        // The script's separately named weights land in an array on the engine side: the second
        // weight is weight[1].
        EXPECT_EQ(native->GetSkin()[1].weight[1], 0.75F);
        EXPECT_EQ(native->GetSkin()[1].boneIndex[1], 1);
        EXPECT_EQ(native->GetBindposes().size(), 2u);
    });
}

TEST_F(MeshScriptClass, BoneWeightEqualsIsExactWhileEqualityIsApproximate)
{
    E::BoneWeight a{};
    a.set_firstWeight(0.5F);
    a.set_secondWeight(0.5F);
    a.set_secondBoneIndex(3);
    E::BoneWeight nearly = a;
    // Floats just above 0.5 lie about 6e-8 apart, so adding 1e-6 gives a truly different value
    // that is still within the tolerance of op_Equality.
    nearly.set_firstWeight(0.5F + 1e-6F);
    Script([&] {
        EXPECT_FALSE(a.Equals(Durnex::Box(nearly)));
        EXPECT_TRUE(E::BoneWeight::op_Equality(a, nearly));
        EXPECT_FALSE(E::BoneWeight::op_Inequality(a, nearly));
        E::BoneWeight otherBone = a;
        otherBone.set_secondBoneIndex(4);
        EXPECT_FALSE(E::BoneWeight::op_Equality(a, otherBone)) << "bone indices compare exactly";
        EXPECT_FALSE(a.Equals(Durnex::Box(otherBone)));
        EXPECT_FALSE(a.Equals(Durnex::Box(1.0F))) << "another type is never equal";

        // NaN is unequal to itself in a plain float comparison, so it separates the two kinds:
        // Equals still finds the value equal to itself, op_Equality does not.
        E::BoneWeight notANumber{};
        const float nan = std::numeric_limits<float>::quiet_NaN();
        notANumber.set_firstWeight(nan);
        notANumber.set_secondWeight(nan);
        notANumber.set_thirdWeight(nan);
        notANumber.set_fourthWeight(nan);
        EXPECT_TRUE(notANumber.Equals(Durnex::Box(notANumber)));
        EXPECT_FALSE(E::BoneWeight::op_Equality(notANumber, notANumber));
        EXPECT_EQ(a.GetHashCode(), E::BoneWeight(a).GetHashCode());
        // Only the second bone index differs (3 against 4), so the hash has to take the indices in
        // as well as the weights.
        EXPECT_NE(a.GetHashCode(), otherBone.GetHashCode());
    });
}

TEST_F(MeshScriptClass, MaterialSlotsFollowTheirOwnRulesForNullAndDestroyedMaterials)
{
    // Renderer is abstract: the scene's mesh renderer stands for it.
    GameObject& box = CreateGameObjectWithComponents("Box", {"Transform", "MeshRenderer"});
    // Not made through MakeWith, so it is recorded by hand for TearDown.
    m_GameObjects.push_back(&box);
    Ref<E::Renderer> renderer(static_cast<E::Renderer*>(GetOrCreateScriptObject(box.FindComponent(::Renderer::kClassID))));
    ASSERT_NE(renderer.Get(), nullptr);
    ::Renderer& native = *Native<::Renderer>(renderer);
    Ref<E::Material> live = MakeMaterial("Live");
    Ref<E::Material> gone = MakeMaterial("Gone");
    // Read before the destroy, as there is no engine object to ask afterwards; the set_material
    // check below needs it.
    const InstanceID goneId = Native(gone)->GetInstanceID();
    DestroyObjectImmediate(Native(gone));

    Script([&] {
        renderer->set_sharedMaterials(nullptr);
        EXPECT_EQ(native.GetMaterialCount(), 0) << "a null array removes every slot";
        EXPECT_EQ(renderer->get_sharedMaterial().Get(), nullptr);
        EXPECT_EQ(renderer->get_sharedMaterials()->get_Length(), 0);
        renderer->set_sharedMaterial(live);
        EXPECT_EQ(native.GetMaterialCount(), 1) << "setting the first material makes exactly one slot";
        EXPECT_EQ(renderer->get_sharedMaterial().Get(), live.Get());

        Ref<Durnex::Array<Ref<E::Material>>> pair = Durnex::Array<Ref<E::Material>>::New(2);
        (*pair)[0] = live;
        (*pair)[1] = gone;
        renderer->set_sharedMaterials(pair);
        ASSERT_EQ(native.GetMaterialCount(), 2);
        EXPECT_EQ(native.GetMaterialInstanceID(0), Native(live)->GetInstanceID());
        // The array setter and set_material treat the same destroyed material differently: here
        // the slot gets id 0, below it gets the old id.
        EXPECT_EQ(native.GetMaterialInstanceID(1), 0) << "a destroyed run-time material leaves an empty slot";
        Ref<Durnex::Array<Ref<E::Material>>> read = renderer->get_sharedMaterials();
        ASSERT_EQ(read->get_Length(), 2);
        EXPECT_EQ((*read)[0].Get(), live.Get());
        EXPECT_EQ((*read)[1].Get(), nullptr);

        renderer->set_material(gone);
        EXPECT_EQ(native.GetMaterialInstanceID(0), goneId) << "set_material stores the argument's id as it is";
        // set_material replaced slot 0 only; the second slot is still there.
        EXPECT_EQ(native.GetMaterialCount(), 2);

        // get_material makes the renderer's own copy of slot 0 once.
        renderer->set_sharedMaterial(live);
        Ref<E::Material> own = renderer->get_material();
        ASSERT_NE(own.Get(), nullptr);
        EXPECT_NE(own.Get(), live.Get());
        // A second read must not copy again: the same script object comes back.
        EXPECT_EQ(renderer->get_material().Get(), own.Get());

        // Only 16 signed bits are kept, with a maximum of 32767, so 40000 wraps to 40000 - 65536 =
        // -25536.
        renderer->set_sortingOrder(40000);
        EXPECT_EQ(renderer->get_sortingOrder(), -25536);
        EXPECT_EQ(native.GetSortingOrder(), -25536);
        renderer->set_enabled(false);
        EXPECT_FALSE(renderer->get_enabled());
        EXPECT_FALSE(native.GetEnabled());
        EXPECT_EQ(renderer->get_sortingLayerID(), 0) << "the default layer";
    });
}

TEST_F(MeshScriptClass, ANullBoneArrayGivesAnEmptyBoneList)
{
    Ref<E::SkinnedMeshRenderer> skinned = MakeWith<E::SkinnedMeshRenderer>("Skin");
    ASSERT_NE(skinned.Get(), nullptr);
    Script([&] {
        // Only the first entry is filled. The list still gets a size of 2, so an unset bone keeps
        // its place and later indices do not shift.
        Ref<Durnex::Array<Ref<E::Transform>>> bones = Durnex::Array<Ref<E::Transform>>::New(2);
        (*bones)[0] = skinned->get_transform();
        skinned->set_bones(bones);
        EXPECT_EQ(Native<::SkinnedMeshRenderer>(skinned)->GetBones().size(), 2u);
        skinned->set_bones(nullptr);
        EXPECT_TRUE(Native<::SkinnedMeshRenderer>(skinned)->GetBones().empty());
        Ref<E::Mesh> mesh = Durnex::New<E::Mesh>();
        skinned->set_sharedMesh(mesh);
        EXPECT_EQ(skinned->get_sharedMesh().Get(), mesh.Get());
    });
}

TEST_F(MeshScriptClass, ScreenCallsAskTheScreenManager)
{
    // The sizes are set before the screen is asked, which gives the fixed numbers below something
    // to match.
    SetIOSSurfaceSizeAndOrientation(320, 480, 1);
    SetIOSRenderingSize(320, 480);
    ScreenManager* screen = ScreenManager::Get();
    ASSERT_NE(screen, nullptr);
    Script([&] {
        EXPECT_EQ(E::Screen::get_width(), screen->ScreenWidth());
        EXPECT_EQ(E::Screen::get_height(), screen->ScreenHeight());
        // Comparing with the manager alone would pass if both sides were wrong alike; the fixed
        // numbers rule that out.
        EXPECT_EQ(E::Screen::get_width(), 320);
        EXPECT_EQ(E::Screen::get_height(), 480);
        EXPECT_EQ(E::Screen::get_dpi(), screen->ScreenDpi());
        E::Screen::set_sleepTimeout(-1);
        EXPECT_EQ(screen->ReadSleepTimeout(), -1);
        // The number itself is not kept: -1 reads back as -1, but 30 reads back as 15.
        E::Screen::set_sleepTimeout(30);
        EXPECT_EQ(screen->ReadSleepTimeout(), 15) << "any other value turns the idle timer back on";
    });
}
TEST_F(MeshScriptClass, DrawingAMeshNowNeedsAPreparedPassAndThenDrawsEverySubmesh)
{
    DrawCountingDevice device;
    // Kept so that the device active before can be put back before the local one goes out of
    // scope.
    GfxDevice* previous = GetActiveGfxDevice();
    SetActiveGfxDevice(&device);
    // Drops any pass an earlier test prepared; otherwise the first draw below might go through
    // instead of logging.
    GetImmediatePassState() = ImmediatePassState();
    Ref<E::Material> material = MakeMaterial("Now");
    Ref<E::Mesh> mesh;
    Script([&] {
        mesh = Durnex::New<E::Mesh>();
        mesh->set_vertices(ArrayOf<E::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
        // Two submeshes of one triangle each, so drawing all of them and drawing one give
        // different counts.
        mesh->set_subMeshCount(2);
        mesh->SetTriangles(ArrayOf<int32_t>({0, 1, 2}), 0);
        mesh->SetTriangles(ArrayOf<int32_t>({1, 3, 2}), 1);
    });
    m_Log->Clear();
    Script([&] { E::Graphics::DrawMeshNow(mesh, E::Matrix4x4::get_identityMatrix()); });
    EXPECT_EQ(device.draws, 0) << "nothing is drawn before a pass is prepared";
    ASSERT_EQ(m_Log->Messages().size(), 1u);
    EXPECT_EQ(m_Log->Messages()[0], "DrawMesh requires material.SetPass before!");

    m_Log->Clear();
    Script([&] {
        // If SetPass fails, the ASSERT leaves the lambda before the draw, and the count below then
        // fails too.
        ASSERT_TRUE(material->SetPass(0));
        E::Graphics::DrawMeshNow(mesh, E::Matrix4x4::get_identityMatrix());
    });
    EXPECT_EQ(device.draws, 2) << "-1 draws every submesh";
    // The pass prepared in the earlier Script call still holds, so this draws without another
    // SetPass. Naming submesh 1 adds a single draw: 2 + 1 = 3.
    Script([&] { E::Graphics::DrawMeshNow(mesh, E::Matrix4x4::get_identityMatrix(), 1); });
    EXPECT_EQ(device.draws, 3);
    EXPECT_TRUE(m_Log->Messages().empty());
    // Reset again so that the prepared pass does not carry over into later tests.
    GetImmediatePassState() = ImmediatePassState();
    // The mesh's buffers belong to this device: they go before it does.
    DestroyObjectImmediate(Native<::Mesh>(mesh));
    SetActiveGfxDevice(previous);
}
} // namespace
} // namespace MeshScriptClassTests
