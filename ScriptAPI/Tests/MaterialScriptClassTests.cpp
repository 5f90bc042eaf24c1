// The shader, material and text-asset script classes on the player's
// start-up: script code makes materials from shaders, addresses their
// properties by id and by name and prepares their passes; text assets give
// their text.
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/TestSupport/FakeGraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderScriptCalls.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/TextAsset.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace MaterialScriptClassTests
{
using namespace SceneTest;

namespace
{
// Drives the script-side classes and compares what they report with the native objects behind
// them. Script code runs through Script or RaisedBy, while Native and ScriptOf cross between a
// script object and its native one. The fixture destroys the materials that scripts made and the
// objects that tests made through Make. The prepared pass lives in shared state behind
// GetImmediatePassState and outlasts a single call, so the tests that inspect it reset it before
// and after.
const char* const kMaterialCalls[] = {
    "OrvelEngine.TextAsset::get_text",
    "OrvelEngine.Shader::Find",
    "OrvelEngine.Shader::PropertyToID",
    "OrvelEngine.Material::INTERNAL_CALL_SetColor",
    "OrvelEngine.Material::GetColor",
    "OrvelEngine.Material::SetTexture",
    "OrvelEngine.Material::GetTexture",
    "OrvelEngine.Material::SetFloat",
    "OrvelEngine.Material::HasProperty",
    "OrvelEngine.Material::get_passCount",
    "OrvelEngine.Material::SetPass",
    "OrvelEngine.Material::Internal_CreateWithShader",
    "OrvelEngine.Material::Internal_CreateWithMaterial",
};

// Pass 0 asks for an option the default quality level does not give.
constexpr const char* kLitShader =
    "Shader \"Lit\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _Gloss (\"G\", Float) = 1 _MainTex (\"T\", 2D) = \"white\" {} }"
    " SubShader { Pass { Tags { \"RequireOptions\" = \"softvegetation\" } } Pass { } } }";

// Keeps the channels of every submesh draw of the buffers it makes.
class PassChannelRecordingDevice : public RecordingGfxDevice
{
public:
    // Writes into a list the device owns, so the draws can still be read once the buffer is gone.
    // The device has to outlive its buffers for the same reason.
    class ChannelRecordingVBO : public RecordingVBO
    {
    public:
        explicit ChannelRecordingVBO(std::vector<const ChannelAssigns*>& drawn) : m_Drawn(drawn) {}
        void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology, uint32_t firstVertex,
                     uint32_t vertexCount) override
        {
            // Keeps the address and not a copy: a test asks whether a draw used the very channels
            // object of a given pass, which equal contents would not prove.
            m_Drawn.push_back(&channels);
            RecordingVBO::DrawVBO(channels, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
        }

    private:
        std::vector<const ChannelAssigns*>& m_Drawn;
    };
    // Does not go through the base version, so linking the buffer and listing it among the live
    // ones has to be done here.
    VBO* CreateVBO() override
    {
        auto* vbo = new ChannelRecordingVBO(drawnChannels);
        LinkVBO(*vbo);
        m_LiveVBOs.push_back(vbo);
        return vbo;
    }
    std::vector<const ChannelAssigns*> drawnChannels;
};

// Meant for comparing a count before a step with one after it, so materials that already existed
// cancel out.
size_t CountMaterials()
{
    std::vector<::Object*> materials;
    FindAllObjectsOfClass(::Material::kClassID, &materials, false);
    return materials.size();
}

class MaterialScriptClass : public Fixture
{
protected:
    template<class T>
    static Ref<Durnex::Array<T>> ArrayOf(std::initializer_list<T> values)
    {
        Ref<Durnex::Array<T>> array = Durnex::Array<T>::New(static_cast<int32_t>(values.size()));
        int32_t i = 0;
        for (const T& value : values)
            (*array)[i++] = value;
        return array;
    }
    // Materials come first in the list and the objects of m_Objects after them, so a material goes
    // before the shader and textures it uses. Scripts make materials without telling the fixture,
    // which is why they are searched for by class.
    void TearDown() override
    {
        {
            // The inner block ends this list's life before the base TearDown runs.
            std::vector<::Object*> made;
            FindAllObjectsOfClass(::Material::kClassID, &made, false);
            for (::Object* object : m_Objects)
                made.push_back(object);
            for (::Object* object : made)
                DestroyObjectImmediate(object);
        }
        // Memory of the engine's allocators goes back before they do.
        std::vector<::Object*>().swap(m_Objects);
        Fixture::TearDown();
    }

    // Hands the new object to TearDown through m_Objects, so a test must not destroy it itself.
    // Not for materials: TearDown finds those by class as well, and one made here would be in its
    // list twice.
    template<class T>
    T& Make()
    {
        auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object);
        return *object;
    }
    // Makes a new native shader on each call; the fixture owns it and the returned reference is
    // only its script side. Its two passes differ in one point: pass 0 has a requirement and pass
    // 1 has none.
    Ref<E::Shader> LitShader()
    {
        ::Shader& shader = Make<::Shader>();
        shader.SetName("Lit");
        shader.SetScriptText(kLitShader);
        return Ref<E::Shader>(static_cast<E::Shader*>(GetOrCreateScriptObject(&shader)));
    }
    // The cast is unchecked, so T must be the script class that belongs to the object's native
    // class.
    template<class T>
    static Ref<T> ScriptOf(::Object& object)
    {
        return Ref<T>(static_cast<T*>(GetOrCreateScriptObject(&object)));
    }

    std::vector<::Object*> m_Objects;
};

// The steps build on one another: the copy made at the end is checked against the value that
// SetIntAsFloat left in _Gloss, so moving a step can change what later lines expect.
TEST_F(MaterialScriptClass, EveryCallIsBoundAndPropertiesGoByIdOrByName)
{
    // A call must be listed in the manifest and also resolve to a function. Checking both tells a
    // missing listing from a missing implementation.
    for (const char* name : kMaterialCalls)
    {
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
    Ref<E::Shader> shader = LitShader();
    Texture2D& texture = Make<Texture2D>();
    Ref<E::Material> material;
    Script([&] {
        material = Durnex::New<E::Material>(shader);
        // A failed ASSERT inside the lambda leaves only the lambda; the test body goes on after
        // Script returns.
        ASSERT_NE(Native(material), nullptr);
        EXPECT_EQ(Native<::Material>(material)->GetShaderID(), Native(shader)->GetInstanceID());
        EXPECT_EQ(material->get_passCount(), 2);

        const int32_t color = E::Shader::PropertyToID(S("_Color"));
        EXPECT_EQ(color, E::Shader::PropertyToID(S("_Color"))) << "one name, one id";
        // The script id is the very index native code uses, so an id obtained in script can
        // address a native property directly.
        EXPECT_EQ(color, FastPropertyName("_Color").index);
        material->SetColor(color, E::Color{0.25F, 0.5F, 0.75F, 1.0F});
        // Written by id and read by name, which shows that both routes reach one property. The
        // components are exact binary fractions, so comparing for equality is sound.
        EXPECT_EQ(material->GetColor(S("_Color")).g, 0.5F);
        material->set_primaryColor(E::Color{1.0F, 0.0F, 0.0F, 0.5F});
        // The primary colour is the _Color property: its alpha was 1 from SetColor and is now the
        // 0.5 just set.
        EXPECT_EQ(material->GetColor(color).a, 0.5F);
        // A property the shader does not declare reads as zeros.
        const E::Color absent = material->GetColor(S("_NoSuchColour"));
        EXPECT_EQ(absent.r + absent.g + absent.b + absent.a, 0.0F);

        material->SetFloat(S("_Gloss"), 0.125F);
        EXPECT_EQ(Native<::Material>(material)->GetFloat(FastPropertyName("_Gloss")), 0.125F);
        material->SetIntAsFloat(S("_Gloss"), 16777217);
        // 16777217 is 2^24 + 1, one more than a float's 24-bit significand can hold exactly, so
        // the conversion rounds it to 16777216. The integer is stored as a float and loses that
        // last unit.
        EXPECT_EQ(Native<::Material>(material)->GetFloat(FastPropertyName("_Gloss")), 16777216.0F);
        EXPECT_TRUE(material->HasProperty(S("_Gloss")));

        const int32_t mainTex = E::Shader::PropertyToID(S("_MainTex"));
        material->SetTexture(mainTex, ScriptOf<E::Texture>(texture));
        EXPECT_EQ(Native(material->GetTexture(mainTex)), &texture);
        EXPECT_EQ(Native(material->get_primaryTexture()), &texture);
        material->SetTexture(mainTex, nullptr);
        EXPECT_EQ(material->GetTexture(mainTex).Get(), nullptr) << "a null texture clears the property";
        // Asked of the native material too, so the null above is not just the script side's
        // answer.
        EXPECT_EQ(Native<::Material>(material)->GetTexture(FastPropertyName("_MainTex")), nullptr);

        // A copy has the source's shader and saved values.
        Ref<E::Material> copy = Durnex::New<E::Material>(material);
        ASSERT_NE(Native(copy), nullptr);
        EXPECT_NE(Native(copy), Native(material));
        EXPECT_EQ(Native<::Material>(copy)->GetFloat(FastPropertyName("_Gloss")), 16777216.0F);
    });
}

// Script code finds a shader by the name the script mapper holds it under.
TEST_F(MaterialScriptClass, ShaderFindAnswersTheMappedShaderOrNull)
{
    ScriptMapper* mapper = ScriptMapper::Get();
    // Stays null when a mapper was already installed, so the end of the test takes down only what
    // the test itself put in.
    ScriptMapper* installed = nullptr;
    if (mapper == nullptr)
    {
        installed = static_cast<ScriptMapper*>(CreateObjectOfClass(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(installed, nullptr);
        SetManagerInContext(kScriptMapperSlot, installed);
        mapper = installed;
    }
    Ref<E::Shader> shader = LitShader();
    // The shader's own name is "Lit"; mapping it under another name shows that Find goes by the
    // mapper's name.
    mapper->AddShader(Native<::Shader>(shader), "Tests/ScriptFindable");
    Script([&] {
        EXPECT_EQ(E::Shader::Find(S("Tests/ScriptFindable")).Get(), shader.Get());
        EXPECT_EQ(E::Shader::Find(S("tests/scriptfindable")).Get(), nullptr) << "names match exactly";
        EXPECT_EQ(E::Shader::Find(S("Tests/NotMapped")).Get(), nullptr);
        EXPECT_EQ(E::Shader::Find(nullptr).Get(), nullptr);
    });
    if (installed != nullptr)
    {
        // The slot is emptied before the mapper is destroyed, so the context never points at a
        // dead object.
        SetManagerInContext(kScriptMapperSlot, nullptr);
        DestroyObjectImmediate(installed);
    }
}

// Needs names that nothing else in the process has asked for earlier, since a name keeps its id.
// If first is 40, the second name gets 41, the third 42 through HasProperty, and the fourth 43.
TEST_F(MaterialScriptClass, PropertyIdsOfNewNamesFollowEachOtherAndNullTakesNone)
{
    Ref<E::Shader> shader = LitShader();
    Script([&] {
        Ref<E::Material> material = Durnex::New<E::Material>(shader);
        const int32_t first = E::Shader::PropertyToID(S("_ScriptOnlyFirst"));
        EXPECT_EQ(E::Shader::PropertyToID(nullptr), -1);
        EXPECT_EQ(E::Shader::PropertyToID(S("_ScriptOnlySecond")), first + 1) << "the null name took no id";

        // Asking a material about an unknown name gives the name its id.
        EXPECT_FALSE(material->HasProperty(S("_ScriptOnlyThird")));
        // Asked before the third name on purpose. Had HasProperty not registered the third, the
        // fourth would get first + 2 here and the check would fail.
        EXPECT_EQ(E::Shader::PropertyToID(S("_ScriptOnlyFourth")), first + 3);
        EXPECT_EQ(E::Shader::PropertyToID(S("_ScriptOnlyThird")), first + 2);
        EXPECT_STREQ(FastPropertyName("_ScriptOnlyThird").NameText(), "_ScriptOnlyThird");
    });
}

TEST_F(MaterialScriptClass, PropertyIdsKeepCaseAndTagBuiltInParameters)
{
    Script([&] {
        const int32_t lower = E::Shader::PropertyToID(S("_scriptcase"));
        const int32_t upper = E::Shader::PropertyToID(S("_ScriptCase"));
        EXPECT_NE(lower, upper) << "letter case matters";
        // Ids of ordinary names are not negative, which keeps them apart from the -1 given for a
        // null name.
        EXPECT_GE(lower, 0);
        const int32_t empty = E::Shader::PropertyToID(S(""));
        EXPECT_NE(empty, -1) << "the empty name is a name";
        EXPECT_EQ(E::Shader::PropertyToID(S("")), empty);

        struct Builtin
        {
            const char* name;
            uint32_t tag;
        };
        for (const Builtin& builtin : {Builtin{"_Time", kShaderPropBuiltinVectorTag}, Builtin{"_LightMatrix0", kShaderPropBuiltinMatrixTag},
                                       Builtin{"white", kShaderPropBuiltinTextureTag}})
        {
            const int32_t id = E::Shader::PropertyToID(S(builtin.name));
            // A built-in's id carries its kind in the tag bits; the mask strips the rest of the id
            // so that only the kind is compared.
            EXPECT_EQ(static_cast<uint32_t>(id) & kShaderPropBuiltinTagMask, builtin.tag) << builtin.name;
            EXPECT_EQ(id, FastPropertyName(builtin.name).index) << "the id engine code uses";
        }
        // An alias is the parameter it stands for.
        const int32_t alias = E::Shader::PropertyToID(S("glstate_light0_diffuse"));
        // With the tag removed the index is 0, so the alias resolves to the vector parameter at
        // index 0 and gets no id of its own.
        EXPECT_EQ(static_cast<uint32_t>(alias), kShaderPropBuiltinVectorTag | 0u);
        FastPropertyName parameter;
        parameter.index = alias;
        // Goes from id to text and back. Ids are compared instead of names because the text that
        // comes back need not be the alias.
        EXPECT_EQ(E::Shader::PropertyToID(S(parameter.NameText())), alias);
    });
}

TEST_F(MaterialScriptClass, SetPassLogsAnIndexPastTheEndAndRefusesAPassTheQualityLeavesOut)
{
    Ref<E::Shader> shader = LitShader();
    Ref<E::Material> material;
    Script([&] { material = Durnex::New<E::Material>(shader); });
    // The name appears in the message expected below.
    Native(material)->SetName("Leaves");
    m_Log->Clear();
    // Set to the opposite of the expected answer, so the check would fail if the call never
    // assigned it.
    bool prepared = true;
    // The shader has passes 0 and 1, so 2 is the first index past the end.
    Script([&] { prepared = material->SetPass(2); });
    EXPECT_FALSE(prepared);
    ASSERT_EQ(m_Log->Messages().size(), 1u);
    EXPECT_EQ(m_Log->Messages()[0], "Trying to access pass 2, but material 'Leaves' subshader (0) has only 2 valid passes.");

    prepared = false;
    Script([&] { prepared = material->SetPass(1); });
    EXPECT_TRUE(prepared) << "pass 1 needs nothing";

    // Emptied so that the silence of the next refusal can be checked apart from the message above.
    m_Log->Clear();
    prepared = true;
    Script([&] { prepared = material->SetPass(0); });
    EXPECT_FALSE(prepared) << "pass 0 needs soft vegetation";
    EXPECT_TRUE(m_Log->Messages().empty()) << "refused silently";

    Script([&] { prepared = material->SetPass(-1); });
    EXPECT_FALSE(prepared) << "a negative pass is out of range";
}

// A pass the quality level leaves out changes nothing: the next immediate
// draw is made with the pass prepared before it.
TEST_F(MaterialScriptClass, APassTheQualityLeavesOutKeepsThePreparedPassForTheNextImmediateDraw)
{
    PassChannelRecordingDevice device;
    GfxDevice* previous = GetActiveGfxDevice();
    SetActiveGfxDevice(&device);
    // Drops any pass an earlier test prepared, so the channels read below can only come from this
    // test.
    GetImmediatePassState() = ImmediatePassState();
    Ref<E::Shader> shader = LitShader();
    Ref<E::Material> material;
    Ref<E::Mesh> mesh;
    Script([&] {
        material = Durnex::New<E::Material>(shader);
        mesh = Durnex::New<E::Mesh>();
        mesh->set_vertices(ArrayOf<E::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        mesh->set_triangles(ArrayOf<int32_t>({0, 1, 2}));
    });
    bool prepared = false;
    Script([&] { prepared = material->SetPass(1); });
    ASSERT_TRUE(prepared);
    // Remembered by address; the recorded draw is compared with it further down.
    const ChannelAssigns* passOne = GetImmediatePassState().channels;
    ASSERT_NE(passOne, nullptr);

    m_Log->Clear();
    Script([&] {
        // The refused call sits between preparing pass 1 and the draw: if it touched the shared
        // state, the draw would be refused or use other channels.
        prepared = material->SetPass(0);
        E::Graphics::DrawMeshNow(mesh, E::Matrix4x4::get_identityMatrix());
    });
    EXPECT_FALSE(prepared) << "pass 0 needs soft vegetation";
    EXPECT_TRUE(m_Log->Messages().empty()) << "neither the refusal nor the draw logs";
    ASSERT_EQ(device.drawnChannels.size(), 1u) << "the draw went ahead";
    EXPECT_EQ(device.drawnChannels[0], passOne) << "with the channels of pass 1";
    EXPECT_EQ(GetImmediatePassState().shader.GetInstanceID(), Native(shader)->GetInstanceID());

    // Otherwise pass 1's channels pointer would stay in the shared state for later tests.
    GetImmediatePassState() = ImmediatePassState();
    // The mesh's buffers belong to this device: they go before it does.
    DestroyObjectImmediate(Native<::Mesh>(mesh));
    // The device is a local of this test, so leaving it active would leave a dangling pointer
    // behind.
    SetActiveGfxDevice(previous);
}

// A grab pass applies nothing and gives no channels: an immediate draw after
// it is refused, not made with the pass prepared before.
TEST_F(MaterialScriptClass, APassThatAppliesNothingLeavesNoPassForTheNextImmediateDraw)
{
    // A copy of the current capabilities with three values changed; the others stay as they were.
    GraphicsCapabilities caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.npotRenderTextures = 1;
    caps.hasGrabPass = true;
    const FakeGraphicsCaps grabbing(caps);
    ::Shader& native = Make<::Shader>();
    native.SetName("Grabs");
    native.SetScriptText("Shader \"Grabs\" { SubShader { Pass { } GrabPass { } } }");
    Ref<E::Material> material;
    Script([&] { material = Durnex::New<E::Material>(ScriptOf<E::Shader>(native)); });
    GetImmediatePassState() = ImmediatePassState();
    bool prepared = false;
    // Prepares an ordinary pass first. Without it the channels would be null from the start, and
    // finding them null after the grab pass would prove nothing.
    Script([&] { prepared = material->SetPass(0); });
    ASSERT_TRUE(prepared);
    ASSERT_NE(GetImmediatePassState().channels, nullptr);

    Script([&] { prepared = material->SetPass(1); });
    EXPECT_FALSE(prepared) << "the grab pass gives no channels";
    EXPECT_EQ(GetImmediatePassState().channels, nullptr);
    // The state still records the shader although it has no channels, so the channels are what
    // tells whether a pass is ready.
    EXPECT_EQ(GetImmediatePassState().shader.GetInstanceID(), native.GetInstanceID());

    // No pass: refused with its message before the (missing) mesh is looked at.
    m_Log->Clear();
    Script([&] { E::Graphics::DrawMeshNow(nullptr, E::Matrix4x4::get_identityMatrix()); });
    ASSERT_EQ(m_Log->Messages().size(), 1u);
    EXPECT_EQ(m_Log->Messages()[0], "DrawMesh requires material.SetPass before!");
    GetImmediatePassState() = ImmediatePassState();
}

// Covers two ways in: the constructor, and the internal call handed an object directly. Both must
// raise before a native material is left behind, which the unchanged count shows.
TEST_F(MaterialScriptClass, ANullShaderRaisesAndBindsNothing)
{
    const size_t before = CountMaterials();
    System::Exception* raised = RaisedBy([&] { Durnex::New<E::Material>(Ref<E::Shader>()); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(CountMaterials(), before);

    // A script object with no native material behind it, so that after the failed call its
    // instance id can be checked to be still 0.
    ScriptingObjectPtr self = NewScriptObjectForClassId(::Material::kClassID);
    ASSERT_NE(self, nullptr);
    Ref<E::Material> unbound(static_cast<E::Material*>(self));
    raised = RaisedBy([&] { E::Material::Internal_CreateWithShader(unbound, nullptr); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(GetScriptObjectInstanceId(self), 0) << "self stays unbound";
    EXPECT_EQ(CountMaterials(), before);
}

TEST_F(MaterialScriptClass, TextAssetTextEndsAtTheFirstZeroByte)
{
    ::TextAsset& asset = Make<::TextAsset>();
    // The length is given because the text holds a zero byte: 9 characters, the zero and 6 more
    // make 16. Without it the string would end at the zero, and the cut made by get_text would go
    // untested.
    asset.SetScriptText(EngineString("level one\0hidden", 16));
    Ref<E::TextAsset> script = ScriptOf<E::TextAsset>(asset);
    Script([&] { EXPECT_EQ(Durnex::StringToUtf8(script->get_text()), "level one"); });
    // The last two bytes are one accented letter in UTF-8, so the text is five bytes but four
    // characters; it must survive the way to a script string and back.
    asset.SetScriptText(EngineString("caf\xC3\xA9"));
    Script([&] { EXPECT_EQ(Durnex::StringToUtf8(script->get_text()), "caf\xC3\xA9"); });
}
} // namespace
} // namespace MaterialScriptClassTests
