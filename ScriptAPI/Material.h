#pragma once
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Shader.h"

namespace OrvelEngine
{
// OrvelEngine.Material: a shader with property values. Properties go by id
// (Shader.PropertyToID) or by name, which turns into the id first; an
// absent property reads as zero colour or null texture.
class Material : public Object
{
public:
    // Raise the null-reference exception for a null shader or source and
    // leave this object without an engine material.
    void ctor(Ref<Shader> shader);
    void ctor(Ref<Material> source);

    void SetColor(int32_t id, Color color);
    void SetColorByName(Ref<System::String> name, Color color);
    Color GetColor(int32_t id);
    Color GetColor(Ref<System::String> name);
    void SetTexture(int32_t id, Ref<Texture> texture);
    void SetTexture(Ref<System::String> name, Ref<Texture> texture);
    Ref<Texture> GetTexture(int32_t id);
    Ref<Texture> GetTexture(Ref<System::String> name);
    void SetFloat(int32_t id, float value);
    void SetFloat(Ref<System::String> name, float value);
    // The int as the nearest float (above 2^24 not every int is one).
    void SetIntAsFloat(Ref<System::String> name, int32_t value);
    bool HasProperty(int32_t id);
    bool HasProperty(Ref<System::String> name);

    // The material's main colour and main texture.
    Color get_primaryColor();
    void set_primaryColor(Color color);
    Ref<Texture> get_primaryTexture();
    void set_primaryTexture(Ref<Texture> texture);

    int32_t get_passCount();
    // Prepares the pass for drawing; false for a pass it cannot use.
    bool SetPass(int32_t pass);

    static void Internal_CreateWithShader(Ref<Material> self, Ref<Shader> shader);
    static void Internal_CreateWithMaterial(Ref<Material> self, Ref<Material> source);
    static void INTERNAL_CALL_SetColor(Ref<Material> self, int32_t id, Color& color);
};

// Shader and Material (after Object and Texture).
void RegisterMaterialClasses(Durnex::Image* image);
} // namespace OrvelEngine
