/*
 * Prepares the global state that cameras with render textures and image filters depend on, and
 * takes it down again after each test. A test makes shaders, textures and filters through the
 * helpers, then renders with RenderCamera, which culls and draws in one go. Filter functions
 * append to a shared static call list, which the test reads afterwards to check order, source and
 * destination. The quality settings are statics too, read through callbacks in the render
 * environment.
 */
#pragma once
// Cameras drawing into render textures on the recording device: render
// textures and every format supported, the temporary pool, the global
// property sheet, shaders and materials, and the engine's hidden shaders
// served as built-in resources. Filters are plain functions on a small
// behaviour that logs what each one saw.
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/TestSupport/ImageFilterTestHooks.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"

// A behaviour that only carries image filters.
class FilterBehaviour : public Behaviour
{
    ORVEL_OBJECT_CLASS(FilterBehaviour, Behaviour, 202)
public:
    FilterBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<FilterBehaviour>(&ProduceObject<FilterBehaviour>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
    // Both overrides are empty, so the behaviour enters no update list and has nothing to leave.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};

// What one filter call saw.
struct FilterCall
{
    std::string name;
    // Noted for comparison only. Nothing here keeps the textures alive, so they may be gone once
    // the render is over.
    RenderTexture* source;
    RenderTexture* destination;
    bool inside;
};

class CameraTargetTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        // The base registers its classes first; the ones added here are needed before Make or
        // AddComponent can produce such objects.
        CameraSceneTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        FilterBehaviour::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        // Statics survive from one test to the next, so each is reset here.
        s_Calls.clear();
        s_AntiAliasing = 0;
        s_SoftParticles = false;
        // A reference, so these writes change the live capabilities. A test that needs a missing
        // feature can turn it off after SetUp.
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.maxRenderTextureSize = 4096;
        caps.maxCubeMapSize = 1024;
        caps.npotRenderTextures = 2;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        RenderEnvironment environment;
        // The lambdas capture nothing and read the static on each call, so a test may change the
        // value after SetUp.
        environment.qualityAntiAliasing = [] { return s_AntiAliasing; };
        environment.qualitySoftParticles = [] { return s_SoftParticles; };
        SetRenderEnvironment(environment);
        CreateTempRenderTexturePool();
        Teolin::PropertySheet::InitGlobals();
        m_Builtins = std::make_unique<FakeBuiltinResources>();
        ResetImageFilterErrorForTests();
    }
    void TearDown() override
    {
        // Objects go first, then the pool, and only then the built-in resources and global
        // property sheet they may refer to.
        DeleteMadeObjects();
        DestroyTempRenderTexturePool();
        // Sweeps up what the test did not make itself, such as materials or textures created
        // during a render.
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID, RenderTexture::kClassID});
        m_Builtins.reset();
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        // The keyword mask is global; a keyword left on would carry over into the next test.
        GlobalShaderKeywordMask = 0;
        CameraSceneTest::TearDown();
    }

    Shader& MakeShader(const std::string& text)
    {
        Shader& shader = Make<Shader>();
        // A parse failure is reported, but the shader is still returned and the test goes on.
        EXPECT_TRUE(shader.SetScriptText(text.c_str()));
        return shader;
    }
    // A built-in resource under its file name.
    Shader& AddBuiltinShader(const char* fileName, const std::string& text)
    {
        Shader& shader = MakeShader(text);
        m_Builtins->Add(fileName, shader);
        return shader;
    }
    // Not part of SetUp, so a test whose render needs the copy shader must call this first. The
    // resource is keyed by file name, not by the "Hidden/BlitCopy" name in its text. With depth
    // test, culling and depth writes off, the copy neither depends on nor alters depth.
    void AddBlitCopyShader()
    {
        AddBuiltinShader("Internal-BlitCopy.shader",
                         "Shader \"Hidden/BlitCopy\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                         " SubShader { Pass { ZTest Always Cull Off ZWrite Off } } }");
    }
    // Sets the description only and does not ask the device to create the texture.
    RenderTexture& MakeRenderTexture(int width, int height, int samples = 1, int dimension = kTexDim2D)
    {
        RenderTexture& texture = Make<RenderTexture>();
        texture.SetWidth(width);
        texture.SetHeight(height);
        texture.SetAntiAliasing(samples);
        texture.SetDimension(dimension);
        return texture;
    }
    FilterBehaviour& AddFilterBehaviour(Camera& camera)
    {
        return AddComponent<FilterBehaviour>(camera.GetGameObject());
    }
    static ImageFilter Filter(Behaviour& behaviour, ImageFilterFunction function, bool afterOpaque = false,
                              bool toLDR = false)
    {
        ImageFilter filter;
        // The filter keeps just the address, so the behaviour must outlive it.
        filter.behaviour = &behaviour;
        filter.renderFunction = function;
        filter.afterOpaque = afterOpaque;
        filter.transformsToLDR = toLDR;
        return filter;
    }
    static void Record(const char* name, RenderTexture* source, RenderTexture* destination)
    {
        // IsInsideImageFilter is sampled during the call, as its answer may differ once the filter
        // has returned.
        s_Calls.push_back({name, source, destination, IsInsideImageFilter()});
    }
    // Three separate functions make the order visible: running A and then B gives {"A", "B"} from
    // CalledNames.
    static void FilterA(Behaviour*, RenderTexture* source, RenderTexture* destination) { Record("A", source, destination); }
    static void FilterB(Behaviour*, RenderTexture* source, RenderTexture* destination) { Record("B", source, destination); }
    static void FilterC(Behaviour*, RenderTexture* source, RenderTexture* destination) { Record("C", source, destination); }
    static std::vector<std::string> CalledNames()
    {
        std::vector<std::string> names;
        for (const FilterCall& call : s_Calls)
            names.push_back(call.name);
        return names;
    }
    static void RenderCamera(Camera& camera, int flags = Camera::kRenderFlagSetRenderTarget)
    {
        // A fresh output for each call, so no culling result carries over between renders.
        CameraCullOutput output;
        camera.Cull(output);
        camera.Render(output, flags);
    }

    // Static because the plain filter functions have no fixture to write to, and inline so that
    // several test files can include this header without duplicate definitions.
    static inline std::vector<FilterCall> s_Calls;
    static inline int s_AntiAliasing = 0;
    static inline bool s_SoftParticles = false;
    std::unique_ptr<FakeBuiltinResources> m_Builtins;
};
