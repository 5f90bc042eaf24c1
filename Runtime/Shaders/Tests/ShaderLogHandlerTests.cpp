// A script log handler runs inside the engine's logging, on the main thread,
// and may destroy the shader or material whose message it is given: what the
// engine was doing with it must stop short of touching it again.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

using namespace materialtest;

namespace
{
// A texture under the texture class id, of the dimension it says.
class LogHandlerTexture : public NamedObject
{
    // Registers the class under the id the engine uses for textures, so that an object of this
    // type is accepted where a saved instance id has to name a texture.
    ORVEL_OBJECT_CLASS(LogHandlerTexture, NamedObject, kTexEnvTextureClassID)
public:
    LogHandlerTexture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<LogHandlerTexture>(&ProduceObject<LogHandlerTexture>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }

    // The default is 2D on purpose: assigned to the Cube property of kCubeShaderText it produces
    // the dimension mismatch messages the tests react to.
    int dimension = kTexDim2D;
    int width = 4;

    // Texture is only a handle type here. The pointer goes through Object on the way out and From
    // goes back through Object, so both directions use the same base address; casting straight
    // from LogHandlerTexture would break that pairing if the base were not at offset zero.
    Texture* AsTexture() { return reinterpret_cast<Texture*>(static_cast<Object*>(this)); }
    static LogHandlerTexture* From(const Texture* texture)
    {
        return static_cast<LogHandlerTexture*>(reinterpret_cast<Object*>(const_cast<Texture*>(texture)));
    }
};

// Supplies the access table that lets the material code read a LogHandlerTexture through a Texture
// pointer.
const TexEnvTextureAccess& LogHandlerTextures()
{
    // Being static, the table is built on the first call and keeps a valid address afterwards,
    // which matters because its address is handed to SetTexEnvTextureAccess.
    static const TexEnvTextureAccess table = [] {
        // Starts from the table in force and replaces four entries, so the remaining ones keep
        // their current functions. The replaced ones must cast with From, since the pointers they
        // get are really LogHandlerTexture objects.
        TexEnvTextureAccess access = GetTexEnvTextureAccess();
        access.getDimension = [](const Texture* texture) { return LogHandlerTexture::From(texture)->dimension; };
        access.textureFromObject = [](Object* object) {
            return static_cast<LogHandlerTexture*>(object)->AsTexture();
        };
        access.getInstanceID = [](const Texture* texture) { return LogHandlerTexture::From(texture)->GetInstanceID(); };
        access.getGLWidth = [](const Texture* texture) { return LogHandlerTexture::From(texture)->width; };
        return access;
    }();
    return table;
}

class ShaderLogHandlerTest : public MaterialTest
{
protected:
    // Adds the test texture to the classes the base fixture registers; without the base call those
    // would be missing.
    void RegisterExtraClassCallbacks() override
    {
        MaterialTest::RegisterExtraClassCallbacks();
        LogHandlerTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        MaterialTest::SetUp();
        SetTexEnvTextureAccess(&LogHandlerTextures());
    }
    void TearDown() override
    {
        // Takes the test table out before the base fixture is torn down, the reverse of the order
        // in SetUp.
        SetTexEnvTextureAccess(nullptr);
        MaterialTest::TearDown();
    }
};

const char kCubeShaderText[] =
    "Shader \"Cube\" { Properties { _Cube (\"C\", Cube) = \"\" {} } SubShader { Pass { } } }";

// Without a sanitizer a use of the destroyed shader may pass unseen; the
// address sanitizer build reports it.
TEST_F(ShaderLogHandlerTest, AHandlerDestroyingTheShaderOnATagMessageEndsItsParse)
{
    // Each text has a further subshader or pass after the one that logs, so the walk still has an
    // element to go to when its shader is destroyed.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        // The subshader's queue is read while its shader's subshaders are walked.
        {"Shader \"Q\" { SubShader { Tags { \"Queue\" = \"Bogus\" } Pass { } } SubShader { Pass { } } }",
         "Undefined Queue: 'Bogus'"},
        // The light mode is read while the subshader's passes are walked.
        {"Shader \"L\" { SubShader { Pass { Tags { \"LightMode\" = \"Nowhere\" } } Pass { } } }",
         "Invalid lightMode: Nowhere"},
    };
    for (const auto& c : cases)
    {
        Shader& shader = Make<Shader>();
        // The id is taken while the shader exists. After SetScriptText the reference dangles, so
        // the checks below look the object up by id.
        const InstanceID id = shader.GetInstanceID();
        // The reaction runs its function when an error with this text is logged, which happens
        // inside SetScriptText; Ran then proves the message really came.
        TestSupport::LogReaction reaction(kLogKindError, c.message, [&shader] { DestroyObjectImmediate(&shader); });
        // The text itself parsed: the answer says so though the shader is gone.
        EXPECT_TRUE(shader.SetScriptText(c.text)) << c.message;
        EXPECT_TRUE(reaction.Ran()) << c.message;
        EXPECT_EQ(FindLiveObject(id), nullptr) << c.message;
    }
}

TEST_F(ShaderLogHandlerTest, AHandlerDestroyingAFallbackWhileItIsParsedLeavesItOut)
{
    Shader& fallback = MakeShader("Shader \"Fb\" { SubShader { Tags { \"Queue\" = \"Bogus\" } Pass { } } }");
    ScriptMapper& mapper = Make<ScriptMapper>();
    mapper.AddShader(&fallback, "Fb");
    // The mapper is what resolves the name in a Fallback line to a shader, so it has to be in
    // place before SetScriptText runs.
    SetManagerInContext(kScriptMapperSlot, &mapper);
    // Both wait to be parsed again; the fallback is parsed while the other builds.
    std::vector<InstanceID> ids;
    // Drops the parsed form of the fallback, so that building the other shader has to parse it
    // again and logs the bad queue a second time, now with the reaction installed.
    Shader::UnloadAllParsed(ids);
    Shader& shader = Make<Shader>();
    const InstanceID fallbackId = fallback.GetInstanceID();
    {
        TestSupport::LogReaction reaction(kLogKindError, "Undefined Queue", [&fallback] {
            DestroyObjectImmediate(&fallback);
        });
        EXPECT_TRUE(shader.SetScriptText("Shader \"Own\" { SubShader { Pass { } } Fallback \"Fb\" }"));
        EXPECT_TRUE(reaction.Ran());
    }
    // Confirms that the handler really removed the fallback; the checks after this concern what
    // the surviving shader kept.
    EXPECT_EQ(FindLiveObject(fallbackId), nullptr);
    ASSERT_NE(shader.GetParsedShader(), nullptr);
    // The one subshader is the shader's own, since nothing could be taken from the destroyed
    // fallback.
    EXPECT_EQ(shader.GetParsedShader()->subShaders.size(), 1u);
    // A dependency entry holding the id of the destroyed fallback would be a reference to an
    // object that no longer exists.
    for (const PPtr<Shader>& dependency : shader.GetDependencies())
        EXPECT_NE(dependency.GetInstanceID(), fallbackId);
    // Takes the mapper out of its slot so that it is not found there by a later test.
    SetManagerInContext(kScriptMapperSlot, nullptr);
}

TEST_F(ShaderLogHandlerTest, AHandlerDestroyingTheShaderWhileItsFallbackIsParsedEndsItsBuild)
{
    Shader& fallback = MakeShader("Shader \"Fb\" { SubShader { Tags { \"Queue\" = \"Bogus\" } Pass { } } }");
    Shader& dependency = MakeShader("Shader \"Dep\" { SubShader { Pass { } } }");
    ScriptMapper& mapper = Make<ScriptMapper>();
    mapper.AddShader(&fallback, "Fb");
    mapper.AddShader(&dependency, "Dep");
    SetManagerInContext(kScriptMapperSlot, &mapper);
    std::vector<InstanceID> ids;
    // Puts both mapped shaders back to waiting. For the fallback this makes the message come
    // during the build below; for the dependency it gives a state that shows later whether it was
    // touched.
    Shader::UnloadAllParsed(ids);
    Shader& shader = Make<Shader>();
    const InstanceID id = shader.GetInstanceID();
    {
        TestSupport::LogReaction reaction(kLogKindError, "Undefined Queue",
                                          [&shader] { DestroyObjectImmediate(&shader); });
        // The dependency is looked up after the fallback, for a shader gone by then.
        EXPECT_FALSE(shader.SetScriptText(
            "Shader \"Own\" { SubShader { Pass { } } Fallback \"Fb\" Dependency \"BaseMap\" = \"Dep\" }"));
        // Unlike the tag message cases, SetScriptText answers false here: the shader is destroyed
        // while its build is still resolving names, not after its own text has given a result.
        EXPECT_TRUE(reaction.Ran());
    }
    EXPECT_EQ(FindLiveObject(id), nullptr);
    // Still waiting means the build stopped before it reached the Dependency line; going on would
    // have had the dependency parsed.
    EXPECT_TRUE(dependency.IsWaitingToBeParsed());
    // The fallback itself finished its parse.
    ASSERT_NE(fallback.GetParsedShader(), nullptr);
    // Destroying the shader that asked for it must not leave the fallback half done: it has its
    // parsed form and has left the waiting state.
    EXPECT_FALSE(fallback.IsWaitingToBeParsed());
    SetManagerInContext(kScriptMapperSlot, nullptr);
}
TEST_F(ShaderLogHandlerTest, AHandlerDestroyingTheMaterialOnADimensionMismatchEndsSetTexture)
{
    Shader& shader = MakeShader(kCubeShaderText);
    LogHandlerTexture& texture = Make<LogHandlerTexture>();
    // Both messages of the mismatch: the environment's and the sheet's.
    for (const char* message : {"texture property: Dimensions", "texture property '_Cube': Dimensions"})
    {
        // A new material is needed in each round, because the handler destroys the one before.
        Material& material = MakeMaterial(shader);
        const InstanceID id = material.GetInstanceID();
        TestSupport::LogReaction reaction(kLogKindError, message, [&material] { DestroyObjectImmediate(&material); });
        // The mismatch is a 2D texture given to a Cube property. SetTexture logs it at two points,
        // and the loop destroys the material at one point per round, so both ways out of the call
        // are covered.
        material.SetTexture(FastPropertyName("_Cube"), texture.AsTexture());
        EXPECT_TRUE(reaction.Ran()) << message;
        EXPECT_EQ(FindLiveObject(id), nullptr) << message;
    }
}

// Past the sheet's own answer, a use of the destroyed material may pass
// unseen without a sanitizer; the address sanitizer build reports it.
TEST_F(ShaderLogHandlerTest, AHandlerDestroyingTheMaterialWhileItsSheetIsBuiltEndsTheCall)
{
    Shader& shader = MakeShader(kCubeShaderText);
    LogHandlerTexture& texture = Make<LogHandlerTexture>();
    const FastPropertyName cube("_Cube");
    const float matrix[16] = {};
    // Each entry makes one call that needs the property sheet. Getters are expected to give the
    // empty answer, such as 0, null or false, once the material is gone during the build.
    const struct
    {
        const char* what;
        std::function<void(Material&)> call;
    } cases[] = {
        {"SetFloat", [&](Material& m) { m.SetFloat(cube, 1.0F); }},
        {"GetFloat", [&](Material& m) { EXPECT_EQ(m.GetFloat(cube), 0.0F); }},
        {"SetColor", [&](Material& m) { m.SetColor(cube, ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F)); }},
        {"SetColorComponent", [&](Material& m) { m.SetColorComponent(cube, 1, 0.5F); }},
        {"GetColorComponent", [&](Material& m) { EXPECT_EQ(m.GetColorComponent(cube, 0), 0.0F); }},
        {"SetMatrix", [&](Material& m) { m.SetMatrix(cube, matrix); }},
        {"SetTexture", [&](Material& m) { m.SetTexture(cube, texture.AsTexture()); }},
        {"GetTexture", [&](Material& m) { EXPECT_EQ(m.GetTexture(cube), nullptr); }},
        {"SetTextureOffset", [&](Material& m) { m.SetTextureOffset(cube, 1.0F, 2.0F); }},
        {"SetTextureScale", [&](Material& m) { m.SetTextureScale(cube, 1.0F, 2.0F); }},
        {"SetTextureScaleOffsetComponent", [&](Material& m) { m.SetTextureScaleOffsetComponent(cube, 2, 1.0F); }},
        {"GetTextureScaleOffsetComponent",
         [&](Material& m) { EXPECT_EQ(m.GetTextureScaleOffsetComponent(cube, 0), 0.0F); }},
        {"HasProperty", [&](Material& m) { EXPECT_FALSE(m.HasProperty(cube)); }},
        {"GetPropertySheet", [&](Material& m) { EXPECT_EQ(m.GetPropertySheet(), nullptr); }},
        {"CopyPropertiesFrom the material itself", [&](Material& m) { m.CopyPropertiesFrom(m); }},
        {"CopyPropertiesFrom it into another", [&](Material& m) {
             Material& other = MakeMaterial(shader);
             // Here m is the source and is destroyed during the call, while other is the one that
             // must stay usable.
             other.CopyPropertiesFrom(m);
             // The other keeps what it was given and builds its sheet from it.
             ASSERT_NE(other.GetPropertySheet(), nullptr);
             EXPECT_NE(other.GetPropertySheet()->FindTexEnv(cube), nullptr);
             // The case made this material itself, so it also destroys it.
             DestroyObjectImmediate(&other);
         }},
    };
    for (const auto& c : cases)
    {
        // A saved texture of the wrong dimension is logged whenever the sheet is built.
        Material& material = MakeMaterial(shader);
        // The mismatch is logged here too, but the reaction does not exist yet, so the material
        // survives and keeps the texture among its saved properties.
        material.SetTexture(cube, texture.AsTexture());
        // Without a sheet, the call under test has to build one, and that is when the message
        // comes again.
        material.DropPropertySheet();
        const InstanceID id = material.GetInstanceID();
        TestSupport::LogReaction reaction(kLogKindError, "texture property: Dimensions",
                                          [&material] { DestroyObjectImmediate(&material); });
        // The material is gone when this returns, which is why only the id is used below.
        c.call(material);
        EXPECT_TRUE(reaction.Ran()) << c.what;
        EXPECT_EQ(FindLiveObject(id), nullptr) << c.what;
    }
}

// Covers the message arriving while Material::CreateCopy applies saved textures: destroying the
// copy must end the call with null, whereas destroying the texture must still give a complete
// copy.
TEST_F(ShaderLogHandlerTest, AHandlerDestroyingAnObjectWhileSavedTexturesAreAppliedEndsTheCopy)
{
    Shader& shader = MakeShader(kCubeShaderText);
    const FastPropertyName cube("_Cube");
    const struct
    {
        const char* message;
        bool destroyTexture;    // else the copy being made
        bool savedNamesAShader; // else a 2D texture
    } cases[] = {
        {"texture property: Dimensions", false, false},
        {"texture property '_Cube': Dimensions", false, false},
        // Its size and, in the sheet's message, its dimension are read before.
        {"texture property: Dimensions", true, false},
        {"A reference to a", false, true},
    };
    for (const auto& c : cases)
    {
        // Held by pointer because the handler may destroy it and then clears the variable.
        LogHandlerTexture* texture = &Make<LogHandlerTexture>();
        Material& source = MakeMaterial(shader);
        source.SetTexture(cube, texture->AsTexture());
        // Overwrites the saved id with that of the shader, an object of the wrong class for a
        // texture slot, which brings the reference message in place of a dimension mismatch.
        if (c.savedNamesAShader)
            source.GetSavedProperties().m_TexEnvs.at(cube).m_Texture = shader.GetInstanceID();
        Material* made = nullptr;
        TestSupport::LogReaction reaction(kLogKindError, c.message, [&] {
            if (c.destroyTexture)
            {
                DestroyObjectImmediate(texture);
                texture = nullptr;
                return;
            }
            std::vector<Object*> materials;
            // CreateCopy has not returned yet, so the handler has no pointer to the copy and finds
            // it as a live material other than the source. The list is gathered first, so
            // destroying an object does not disturb the loop.
            FindAllObjectsOfClass(Material::kClassID, &materials, false);
            for (Object* object : materials)
            {
                if (object != &source)
                {
                    made = static_cast<Material*>(object);
                    DestroyObjectImmediate(object);
                }
            }
        });
        Material* copy = Material::CreateCopy(source, 0);
        EXPECT_TRUE(reaction.Ran()) << c.message;
        if (c.destroyTexture)
        {
            ASSERT_NE(copy, nullptr) << c.message;
            EXPECT_NE(copy->GetPropertySheet()->FindTexEnv(cube), nullptr) << c.message;
            // The z component is the texture's width, 4 by default in LogHandlerTexture. It is
            // still right although the texture is gone, as it was read before the message.
            EXPECT_EQ(copy->GetPropertySheet()->GetVector(FastPropertyName("_Cube_TexelSize")).z, 4.0F) << c.message;
        }
        else
        {
            // A non-null value shows that a half-made copy was found and destroyed, so the null
            // result is not just a copy that was never begun. The pointer is compared, not
            // followed.
            EXPECT_NE(made, nullptr) << c.message;
            EXPECT_EQ(copy, nullptr) << c.message;
        }
        // Source and copy are removed in each round; a material left over would be taken for the
        // new copy by the handler's search in the next one.
        DestroyObjectImmediate(&source);
        if (copy != nullptr)
            DestroyObjectImmediate(copy);
    }
}
} // namespace
