#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Core/Shaders/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/GUITexture.h"

namespace
{
constexpr int kGUIClipHideFlags = 13;
constexpr int kGUIClipTextureSize = 16;
constexpr int kGUIClipTexGenEyeLinear = 3;

// Main thread only.
PPtr<Texture2D> s_GUIClipTexture;
PPtr<Material> s_GUITextureClipMaterial;
PPtr<Material> s_GUITextClipMaterial;

// Opaque inside, transparent on the outermost ring of pixels.
uint8_t GUIClipTexel(int x, int y)
{
    const int last = kGUIClipTextureSize - 1;
    return x > 0 && x < last && y > 0 && y < last ? 255 : 0;
}

Texture2D* MakeGUIClipTexture()
{
    auto* texture = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(kGUIClipHideFlags);
    if (!texture->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, Alpha8, 0, 1))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetAnisoLevel(0);
    uint8_t* out = texture->GetRawImageData();
    for (int y = 0; y < kGUIClipTextureSize; ++y)
        for (int x = 0; x < kGUIClipTextureSize; ++x)
            *out++ = GUIClipTexel(x, y);
    texture->UpdateImageDataDontTouchMipmap();
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    return texture;
}

Material* GUIClipMaterial(PPtr<Material>& kept, const char* shaderName)
{
    if (Material* material = kept.Get())
        return material;
    // The clip texture comes with the first material.
    if (GetGUIClipTexture() == nullptr)
        return nullptr;
    auto* shader = dynamic_cast<Shader*>(Shader::FindBuiltinResource(Shader::kClassID, shaderName));
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateWithShader(shader, kGUIClipHideFlags);
    kept = PPtr<Material>(material);
    return material;
}
} // namespace

Texture2D* GetGUIClipTexture()
{
    if (Texture2D* texture = s_GUIClipTexture.Get())
        return texture;
    Teolin::PropertySheet* global = Teolin::PropertySheet::GetGlobal();
    Texture2D* texture = global != nullptr ? MakeGUIClipTexture() : nullptr;
    if (texture == nullptr)
        return nullptr;
    s_GUIClipTexture = PPtr<Texture2D>(texture);
    auto* env = global->SetTexture(FastPropertyName("_GUIClipTexture"), texture);
    if (env != nullptr)
    {
        env->SetMatrixProperty(FastPropertyName("_GUIClipTextureMatrix"));
        env->SetTexGen(kGUIClipTexGenEyeLinear);
    }
    return texture;
}

Material* GetGUITextureClipMaterial()
{
    return GUIClipMaterial(s_GUITextureClipMaterial, "Internal-GUITextureClip.shader");
}

Material* GetGUITextClipMaterial()
{
    return GUIClipMaterial(s_GUITextClipMaterial, "Internal-GUITextureClipText.shader");
}

void DrawGUIImageClipped(const Rectf& rect, Texture* texture, const ColorRGBA& color, int left, int right, int top,
                         int bottom)
{
    Material* material = GetGUITextureClipMaterial();
    if (material == nullptr)
        return;
    DrawGUITexture(rect, texture, Rectf(0, 0, 1, 1), left, right, top, bottom, PackGUIColor(color), material);
}
