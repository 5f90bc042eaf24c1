#pragma once
// Materials against real shaders built on a recording device, with the
// built-in error shader known to the finder and the project's colour space
// under the test's control.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"
#include "Runtime/Shaders/Tests/ShaderBuildSupport.h"

namespace materialtest
{
// Colour, vector, texture and float properties; _Src drives the blend state
// of the first pass, the shadow caster reads _Shiny, nothing reads _Cutoff.
inline const char kMaterialShaderText[] =
    "Shader \"Mat\" {\n"
    " Properties {\n"
    "  _Color (\"Color\", Color) = (1, 0.5, 0.25, 1)\n"
    "  _Offs (\"Offs\", Vector) = (0.5, 0.5, 0.5, 0.5)\n"
    "  _MainTex (\"Tex\", 2D) = \"white\" {}\n"
    "  _Cutoff (\"Cutoff\", Float) = 0.5\n"
    "  _Src (\"Src\", Float) = 1\n"
    "  _Shiny (\"Shiny\", Float) = 0.7\n"
    " }\n"
    " SubShader { Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Opaque\" }\n"
    "  Pass { Blend [_Src] Zero Color [_Color] SetTexture [_MainTex] { combine texture } }\n"
    "  Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Material { Shininess [_Shiny] } }\n"
    " }\n"
    "}";
inline const char kErrorShaderText[] = "Shader \"Hidden/InternalErrorShader\" { SubShader { Pass { Name \"ERR\" } } }";

class MaterialTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        ComputeShader::RegisterClassCallbacks();
        ScriptMapper::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        m_Device.reset(new ProgramTestDevice(8));
        SetActiveGfxDevice(m_Device.get());
        PropertySheet::InitGlobals();
        m_Error = &Make<Shader>();
        m_Error->SetScriptText(kErrorShaderText);
        m_Builtins.reset(new FakeBuiltinResources());
        m_Builtins->Add("Internal-ErrorShader.shader", *m_Error);
        GlobalShaderKeywordMask = 0;
        // Ids come from the name table of this run of the engine.
        kColor.SetFromName("_Color");
        kOffs.SetFromName("_Offs");
        kMainTex.SetFromName("_MainTex");
        kCutoff.SetFromName("_Cutoff");
        kSrc.SetFromName("_Src");
        kShiny.SetFromName("_Shiny");
    }
    void TearDown() override
    {
        UseColorSpace(-1);
        // Materials and shaders hold device objects and sheets: they go
        // while the device is there.
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, ComputeShader::kClassID, Shader::kClassID});
        m_Builtins.reset();
        SceneTest::TearDown();
        Shader::ForgetErrorShader();
        SetActiveGfxDevice(nullptr);
        m_Device.reset();
        PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        GlobalShaderKeywordMask = 0;
    }
    typedef Teolin::PropertySheet PropertySheet;

    // -1: no player settings; 0 gamma; 1 linear.
    void UseColorSpace(int space)
    {
        if (space < 0)
        {
            SetProjectColorSpaceQuery(nullptr);
            SetManagerInContext(kPlayerSettingsSlot, nullptr);
            return;
        }
        if (m_Settings == nullptr)
            m_Settings = &Make<TextAsset>();
        SetManagerInContext(kPlayerSettingsSlot, m_Settings);
        SetProjectColorSpaceQuery(space == 1 ? [] { return 1; } : [] { return 0; });
    }

    Shader& MakeShader(const char* text = kMaterialShaderText)
    {
        Shader& shader = Make<Shader>();
        EXPECT_TRUE(shader.SetScriptText(text));
        return shader;
    }
    Material& MakeMaterial(Shader& shader)
    {
        Material* material = Material::CreateWithShader(&shader, 0);
        EXPECT_NE(material, nullptr);
        return *material;
    }

    FastPropertyName kColor, kOffs, kMainTex, kCutoff, kSrc, kShiny;
    std::unique_ptr<ProgramTestDevice> m_Device;
    std::unique_ptr<FakeBuiltinResources> m_Builtins;
    Shader* m_Error = nullptr;
    Object* m_Settings = nullptr;
};
} // namespace materialtest
