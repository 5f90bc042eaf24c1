#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuilder;
class Texture;

namespace Teolin
{
class PropertySheet;
}

// A saved texture slot: the texture (an instance id, 0 for none) with its
// scale and offset. Saved as texture, scale, offset.
struct OrvelTexEnv
{
    Vector2f m_Scale{1.0F, 1.0F};
    Vector2f m_Offset{0.0F, 0.0F};
    InstanceID m_Texture = 0;
};

// The property values a material keeps in its file, as the author gave
// them (colours in sRGB even in a linear-space project). Keyed by property
// id; written sorted by name text so the bytes depend on the names only.
class OrvelPropertySheet
{
public:
    typedef std::map<FastPropertyName, OrvelTexEnv> TexEnvMap;
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBA> ColorMap;

    static const char* TypeName() { return "OrvelPropertySheet"; }
    // Smallest streamed form: three empty maps.
    static constexpr size_t kMinStreamedSize = 12;

    // Adds every default of the shader's sheet that is missing here; true
    // when anything was added. Vectors that belong to a texture (its "_ST"
    // and "_TexelSize") are not colours and are skipped.
    bool AddShaderDefaults(const Teolin::PropertySheet& defaults);
    // Writes the saved values into the sheet for the properties it holds;
    // colours the sheet marks are made linear in a linear-space project.
    // Stops once `owner` (whose saved values these are) is destroyed: a
    // texture found or bound may be logged, and a log handler may destroy it.
    void ApplyToSheet(Teolin::PropertySheet& sheet, const ObjectLifeCheck* owner = nullptr) const;
    // Copies every entry of `source` whose name is missing here.
    void MergeMissing(const OrvelPropertySheet& source);
    OrvelTexEnv& FindOrAddTexEnv(FastPropertyName name);
    ColorRGBA& FindOrAddColor(FastPropertyName name);

    std::vector<std::pair<FastPropertyName, OrvelTexEnv>> ListTexEnvsByName() const;
    std::vector<std::pair<FastPropertyName, float>> ListFloatsByName() const;
    std::vector<std::pair<FastPropertyName, ColorRGBA>> ListColorsByName() const;

    void Clear();

    // The serialized form (layout version 2).
    void TransferWrite(BinaryWriteTransfer& transfer);
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferRemapPPtrs(ReferenceRemapTransfer& transfer);
    void TransferTypeTree(TypeTreeBuilder& builder);

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};

// The texture a saved slot names: loaded when needed; null for id 0, for an
// object that is no texture, and while the texture code is not installed.
Texture* ResolveSavedTexture(InstanceID id);
