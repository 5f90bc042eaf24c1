#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class Texture;
class ChannelAssigns;
struct FlareEntry;

// One quad of a flare: which image of the texture, where on the line from
// the source (0) through the screen centre (1), how large and tinted, and
// whether it follows the light's colour, turns with the screen direction,
// grows and fades with the brightness.
struct FlareElement
{
    static const char* TypeName() { return "FlareElement"; }
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0F;
    float m_Size = 0.5F;
    ColorRGBA m_Color = ColorRGBA(1.0F, 1.0F, 1.0F, 0.0F);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The look of a lens flare: a texture cut into images by a layout and the
// quads placed along the line from the light through the screen centre.
class Flare : public NamedObject
{
    ORVEL_OBJECT_CLASS(Flare, NamedObject, 121)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum : int
    {
        kVertexBytes = 24,
    };

    Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void ResetToDefaults() override;
    void AwakeAfterLoad(AwakeMode mode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::vector<FlareElement>& GetElements() { return m_Elements; }
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool on) { m_UseFog = on; }

    // The rectangle (u from ua to ub, v from va to vb) of image k under
    // layout L, inset by the half texel (hx, hy).
    static void ImageRect(int layout, uint32_t image, float hx, float hy, float& ua, float& va, float& ub, float& vb);
    // The quads of every element for a source at view position v (the
    // camera looks along -z) into out (four 24-byte vertices each).
    void WriteQuads(const Vector3f& v, const ColorRGBA& sourceColor, float brightness, uint8_t* out);
    // Writes the quads into the device's streaming buffer and draws them.
    void Render(const Vector3f& viewPosition, const FlareEntry& entry, const ChannelAssigns& channels, float brightness);

private:
    std::vector<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    bool m_UseFog = true;
    // Half the texture's texel size; taken at the next draw while negative.
    float m_HalfTexel[2] = {-1.0F, -1.0F};
};
