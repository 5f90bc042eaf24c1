#pragma once
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Strings.h"

class Font;
class Mesh;

// A text in the scene. It builds its own mesh from the cached layout of its
// text, placed by its anchor and scaled from font pixels to world units, and
// hands that mesh to the MeshRenderer of its game object, which draws it
// with one material per rich-text material index.
class TextMesh : public Component
{
    ORVEL_OBJECT_CLASS(TextMesh, Component, 102)
    ORVEL_OBJECT_TRANSFERS()
public:
    TextMesh(MemoryLabel label, ObjectCreationMode mode);
    ~TextMesh() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Rebuilds the mesh from the current fields (and hands it on).
    void ApplyToMesh();
    // Gives the mesh to the game object's MeshRenderer while the game object is active.
    void AssignMeshToRenderer();
    // The component's own mesh, made on first use.
    Mesh* GetMesh();
    // The font, or the built-in "Arial.ttf" when none is set.
    Font* GetFont();
    // The mesh made so far, without making one.
    Mesh* GetExistingMesh() const;

    const EngineString& GetText() const { return m_Text; }
    void SetText(const char* text) { m_Text = EngineString(text); }
    PPtr<Font> GetFontPPtr() const { return m_Font; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float value) { m_OffsetZ = value; }
    int16_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int16_t value) { m_Alignment = value; }
    int16_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int16_t value) { m_Anchor = value; }
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float value) { m_CharacterSize = value; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float value) { m_LineSpacing = value; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float value) { m_TabSize = value; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t value) { m_FontSize = value; }
    int32_t GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int32_t value) { m_FontStyle = value; }
    PackedColorRGBA GetColor() const { return m_Color; }
    void SetColor(PackedColorRGBA value) { m_Color = value; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool value) { m_RichText = value; }

private:
    EngineString m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ = 0.0F;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0F;
    float m_LineSpacing = 1.0F;
    float m_TabSize = 4.0F;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    PackedColorRGBA m_Color = PackedColorRGBA(255, 255, 255, 255);
    bool m_RichText = true;
    // Held by id: a teardown that destroys every object may take it first.
    PPtr<Mesh> m_Mesh;
};
