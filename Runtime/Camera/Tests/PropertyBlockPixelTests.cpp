// Renderers sharing one material, each with its own property block, drawn
// by the render loops on the real OpenGL ES 2.0 device: every cube reads
// back its own block's colour, a cube without a block the material's, and
// the material holds exactly its own values after the frame.
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Camera/Tests/CameraPixelTargetSupport.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
std::string ProgramShader(const char* name, const char* properties, const char* uniform)
{
    return std::string("Shader \"") + name + "\" { Properties { " + properties + " }\n" +
           " SubShader { Pass { Cull Off\n"
           " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
           "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform lowp vec4 " + uniform + ";\n"
           "void main() { gl_FragColor = " + uniform + "; }\n"
           "#endif\n"
           "\" } }\n"
           "} } }";
}

// The fixed-function colour is taken from the material's values when the
// pass is set up: only the material path brings a block's colour to it.
const char kFixedFunctionShader[] = "Shader \"Test/FixedColor\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
                                    " SubShader { Pass { Cull Off Lighting Off Color [_Color] } } }";

class PropertyBlockPixelTest : public CameraPixelTargetTest
{
protected:
    PropertyBlockPixelTest() : CameraPixelTargetTest(2) {}

    void SetBlockColor(MeshRenderer& renderer, const char* name, const ColorRGBA& color)
    {
        renderer.GetOrCreatePropertyBlock().AddColor(FastPropertyName(name), color);
        renderer.UpdatePropertyBlockHash();
    }
    Camera& MakeBlackCamera(int path)
    {
        Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
        camera.SetRenderingPath(path);
        return camera;
    }
    // Cubes sharing the material, one at each x, each with its block's
    // colour under the name, or without a block.
    void MakeCubes(Material& material, const char* name,
                   std::initializer_list<std::pair<float, std::optional<ColorRGBA>>> cubes)
    {
        Mesh& cube = MakeCube();
        for (const auto& [x, color] : cubes)
        {
            MeshRenderer& renderer = MakeMeshRenderer(cube, material, Vector3f(x, 0.0F, 0.0F), 0);
            if (color.has_value())
                SetBlockColor(renderer, name, *color);
        }
    }
    // Red on the left, the material's colour in the middle and blue on the right.
    void MakeRedMaterialBlueCubes(Material& material)
    {
        MakeCubes(material, "_Color",
                  {{kLeftX, ColorRGBA(1, 0, 0, 1)}, {0.0F, std::nullopt}, {kRightX, ColorRGBA(0, 0, 1, 1)}});
    }
    // The cubes of each x read back in that colour.
    void ExpectColors(const std::vector<uint8_t>& pixels,
                      std::initializer_list<std::pair<int, std::array<uint8_t, 4>>> expected)
    {
        for (const auto& [x, color] : expected)
            EXPECT_EQ(RgbaAt(pixels, x, kSize / 2), color) << "x " << x;
    }

    static constexpr float kLeftX = -2.5F;
    static constexpr float kRightX = 2.5F;
    static constexpr int kLeftPixel = kSize / 2 - 14;
    static constexpr int kMiddlePixel = kSize / 2;
    static constexpr int kRightPixel = kSize / 2 + 14;
};

const std::array<uint8_t, 4> kRed = {255, 0, 0, 255};
const std::array<uint8_t, 4> kGreen = {0, 255, 0, 255};
const std::array<uint8_t, 4> kBlue = {0, 0, 255, 255};

// Three cubes share the material: left and right with their own colours in
// their blocks, the middle one with none. On both the forward and the
// vertex-lit loop, for a program uniform and a fixed-function colour.
TEST_F(PropertyBlockPixelTest, RenderersSharingAMaterialDrawTheirOwnBlockValuesAndLeaveTheMaterialAsItWas)
{
    struct Case
    {
        const char* label;
        std::string shaderText;
        int path;
    };
    const std::string program = ProgramShader("Test/BlockColor", "_Color (\"Color\", Color) = (1, 1, 1, 1)", "_Color");
    const Case cases[] = {
        {"program uniform, forward", program, Camera::kRenderPathForward},
        {"program uniform, vertex lit", program, Camera::kRenderPathVertexLit},
        {"fixed-function colour, forward", kFixedFunctionShader, Camera::kRenderPathForward},
        {"fixed-function colour, vertex lit", kFixedFunctionShader, Camera::kRenderPathVertexLit},
    };
    const FastPropertyName color("_Color");
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        Shader& shader = Make<Shader>();
        ASSERT_TRUE(shader.SetScriptText(test.shaderText.c_str()));
        Material* material = Material::CreateWithShader(&shader, 0);
        ASSERT_NE(material, nullptr);
        material->SetColor(color, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
        const Vector4f sheetBefore = material->GetPropertySheet()->GetVector(color);
        const ColorRGBA savedBefore = material->GetSavedProperties().m_Colors.at(color);
        MakeRedMaterialBlueCubes(*material);
        MakeBlackCamera(test.path);

        // Two frames: the second plays whatever the first left cached.
        for (int frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame);
            ExpectColors(RenderAndRead(), {{kLeftPixel, kRed}, {kMiddlePixel, kGreen}, {kRightPixel, kBlue}});
        }
        const Vector4f sheetAfter = material->GetPropertySheet()->GetVector(color);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(sheetAfter[k], sheetBefore[k]) << "sheet component " << k;
        const ColorRGBA savedAfter = material->GetSavedProperties().m_Colors.at(color);
        EXPECT_EQ(savedAfter.r, savedBefore.r);
        EXPECT_EQ(savedAfter.g, savedBefore.g);
        EXPECT_EQ(savedAfter.b, savedBefore.b);
        DeleteMadeObjects();
    }
}

// The same three cubes drawn by a camera with a replacement shader: the
// replacement's pass reads the renderer's material and, for the names it
// uses, the renderer's block (a program uniform and a fixed-function colour).
TEST_F(PropertyBlockPixelTest, TheReplacementLoopDrawsEachRenderersBlockValuesOverItsMaterial)
{
    struct Case
    {
        const char* label;
        std::string replacementText;
    };
    const Case cases[] = {
        {"program uniform", ProgramShader("Test/ReplacementColor", "_Color (\"Color\", Color) = (1, 1, 1, 1)", "_Color")},
        {"fixed-function colour", kFixedFunctionShader},
    };
    const FastPropertyName color("_Color");
    // The objects' own shader shows white whatever the material holds.
    const char kOwnShader[] = "Shader \"Test/OwnWhite\" { SubShader { Pass { Cull Off Lighting Off Color (1, 1, 1, 1) } } }";
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        Shader& own = Make<Shader>();
        ASSERT_TRUE(own.SetScriptText(kOwnShader));
        Shader& replacement = Make<Shader>();
        ASSERT_TRUE(replacement.SetScriptText(test.replacementText.c_str()));
        Material* material = Material::CreateWithShader(&own, 0);
        ASSERT_NE(material, nullptr);
        material->SetColor(color, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
        const Vector4f sheetBefore = material->GetPropertySheet()->GetVector(color);
        MakeRedMaterialBlueCubes(*material);
        Camera& camera = MakeBlackCamera(Camera::kRenderPathForward);
        ExpectColors(RenderAndRead(), {{kLeftPixel, {255, 255, 255, 255}}});
        camera.SetReplacementShader(&replacement, "");
        for (int frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame);
            ExpectColors(RenderAndRead(), {{kLeftPixel, kRed}, {kMiddlePixel, kGreen}, {kRightPixel, kBlue}});
        }
        const Vector4f sheetAfter = material->GetPropertySheet()->GetVector(color);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(sheetAfter[k], sheetBefore[k]) << "sheet component " << k;
        DeleteMadeObjects();
    }
}

// A block entry reaches the material only in the shapes a material holds
// (a colour or vector, a float, a matrix): a two-column value under the
// colour's name leaves the cube in the material's colour, on every loop.
TEST_F(PropertyBlockPixelTest, ABlockValueOfAnotherShapeLeavesTheMaterialsValue)
{
    const FastPropertyName color("_Color");
    for (int path : {Camera::kRenderPathForward, Camera::kRenderPathVertexLit})
    {
        SCOPED_TRACE(path);
        Shader& shader = Make<Shader>();
        ASSERT_TRUE(shader.SetScriptText(kFixedFunctionShader));
        Material* material = Material::CreateWithShader(&shader, 0);
        ASSERT_NE(material, nullptr);
        material->SetColor(color, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
        Mesh& cube = MakeCube();
        MeshRenderer& pair = MakeMeshRenderer(cube, *material, Vector3f(kLeftX, 0.0F, 0.0F), 0);
        const float redGreen[2] = {1.0F, 0.0F};
        RendererPropertyBlock::Word words[2];
        std::memcpy(words, redGreen, sizeof(words));
        pair.GetOrCreatePropertyBlock().AddProperty(color, words, 1, 2, 1);
        pair.UpdatePropertyBlockHash();
        MeshRenderer& blue = MakeMeshRenderer(cube, *material, Vector3f(kRightX, 0.0F, 0.0F), 0);
        SetBlockColor(blue, "_Color", ColorRGBA(0, 0, 1, 1));
        MakeBlackCamera(path);
        ExpectColors(RenderAndRead(), {{kLeftPixel, kGreen}, {kRightPixel, kBlue}});
        DeleteMadeObjects();
    }
}

// A value the material does not hold comes from the global values; a block
// that brings it to the material for one draw takes it away again, and the
// cube without a block reads the global value.
TEST_F(PropertyBlockPixelTest, ANameTheMaterialLacksIsRemovedAgainAfterTheBlocksDraw)
{
    const FastPropertyName tint("_BlockTestTint");
    Teolin::PropertySheet::GetGlobal()->SetVector(tint, Vector4f(0.0F, 1.0F, 0.0F, 1.0F));
    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText(ProgramShader("Test/GlobalTint", "", "_BlockTestTint").c_str()));
    Material* material = Material::CreateWithShader(&shader, 0);
    ASSERT_NE(material, nullptr);
    ASSERT_FALSE(material->HasProperty(tint));
    MakeCubes(*material, "_BlockTestTint", {{kLeftX, ColorRGBA(1, 0, 0, 1)}, {kRightX, std::nullopt}});
    MakeBlackCamera(Camera::kRenderPathForward);

    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        ExpectColors(RenderAndRead(), {{kLeftPixel, kRed}, {kRightPixel, kGreen}});
    }
    EXPECT_FALSE(material->HasProperty(tint)) << "the block's value stayed in the material";
    Teolin::PropertySheet::GetGlobal()->RemoveVector(tint);
}
} // namespace
