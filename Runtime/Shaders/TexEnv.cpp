/*
 * Keeps the state of one texture binding and turns it into the record a graphics device consumes.
 * SetTexture resolves the assigned ID to an effective one, going through the default texture name
 * when the ID is invalid, and enters the environment in the texture's user list. The index
 * received there is handed back on leaving, so m_Texture and m_UserIndex have to change together.
 * FillTextureStage later reads this state, supplies a default by dimension if there is still no
 * texture, and combines matrix and UV scale. The UV scale is kept apart from m_Matrix until then.
 */
#include "Runtime/Shaders/TexEnv.h"
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"

namespace Teolin
{
const char* TextureDimensionWord(int dimension)
{
    static const char* const kWords[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    // The table is indexed by the dimension value, so its words must stay in enum order and end
    // with kTexDimAny. A value outside it, such as the -1 of a property without an environment,
    // gives "unknown".
    if (dimension < 0 || dimension > kTexDimAny)
        return "unknown";
    return kWords[dimension];
}

TexEnv::TexEnv() = default;

TexEnv::TexEnv(const TexEnv& other)
    : m_BoundDimension(other.m_BoundDimension), m_DeclaredDimension(other.m_DeclaredDimension),
      m_AssignedID(other.m_AssignedID), m_EffectiveID(other.m_EffectiveID), m_UVScale{other.m_UVScale[0], other.m_UVScale[1]},
      m_MipBias(other.m_MipBias), m_MatrixProperty(other.m_MatrixProperty), m_Scale{other.m_Scale[0], other.m_Scale[1]},
      m_Offset{other.m_Offset[0], other.m_Offset[1]}, m_Identity(other.m_Identity), m_TexGen(other.m_TexGen),
      m_DefaultTexture(other.m_DefaultTexture)
{
    std::memcpy(m_Matrix, other.m_Matrix, sizeof(m_Matrix));
    if (other.m_Texture != nullptr)
    {
        m_Texture = other.m_Texture;
        // The index names one entry in the user list, so the copy needs its own; with the source's
        // index its destructor would remove the wrong entry.
        m_UserIndex = GetTexEnvTextureAccess().addTexEnvUser(m_Texture, this);
    }
}

TexEnv::~TexEnv()
{
    // Without this the texture's user list would keep a pointer to a destroyed environment.
    LeaveTextureUsers();
}

// Clearing both members makes a second call do nothing. The removal has to come first because it
// needs their old values.
void TexEnv::LeaveTextureUsers()
{
    if (m_Texture != nullptr)
        GetTexEnvTextureAccess().removeTexEnvUser(m_Texture, this, m_UserIndex);
    m_Texture = nullptr;
    m_UserIndex = -1;
}

// Mip bias and UV scale both end up in the record FillTextureStage writes, so a change to either
// makes passes cached by the owner's material out of date. An environment with no owner, or whose
// owner has no material, has nothing to mark.
void TexEnv::MarkOwnerPassesStale()
{
    if (m_Owner != nullptr && m_Owner->GetOwnerMaterial() != nullptr)
        m_Owner->GetOwnerMaterial()->MarkPassCachesStale();
}

// Elements 0 and 5 scale, 12 and 13 translate: scale 2 and offset 0.5 in x map u to 2u + 0.5. The
// other elements are left as they are.
void TexEnv::RewriteScaleOffsetMatrix()
{
    m_Matrix[0] = m_Scale[0];
    m_Matrix[5] = m_Scale[1];
    m_Matrix[12] = m_Offset[0];
    m_Matrix[13] = m_Offset[1];
}

void TexEnv::SetScale(float x, float y)
{
    // Values within rounding of 1 keep the cheap identity path.
    if (std::fabs(x - 1.0F) < 1e-6F && std::fabs(y - 1.0F) < 1e-6F)
    {
        // Snapping removes the rounding, so 1.0000005 is stored as exactly 1. m_Identity is not
        // touched, because the offset may still be non-zero; no setter turns the flag back on once
        // it is cleared.
        m_Scale[0] = m_Scale[1] = 1.0F;
        m_Matrix[0] = m_Matrix[5] = 1.0F;
        return;
    }
    m_Scale[0] = x;
    m_Scale[1] = y;
    m_Identity = false;
    m_Matrix[0] = x;
    m_Matrix[5] = y;
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < 1e-6F && std::fabs(y) < 1e-6F)
    {
        m_Offset[0] = m_Offset[1] = 0.0F;
        m_Matrix[12] = m_Matrix[13] = 0.0F;
        return;
    }
    m_Offset[0] = x;
    m_Offset[1] = y;
    m_Identity = false;
    m_Matrix[12] = x;
    m_Matrix[13] = y;
}

// Indices follow the order scale x, scale y, offset x, offset y, so index 3 sets m_Offset[1] and
// ends up in m_Matrix[13]. Other indices are ignored. Unlike SetScale and SetOffset, this clears
// m_Identity even for a neutral value.
void TexEnv::SetScaleOffsetComponent(int index, float value)
{
    if (index < 0 || index > 3)
        return;
    if (index < 2)
        m_Scale[index] = value;
    else
        m_Offset[index - 2] = value;
    m_Identity = false;
    RewriteScaleOffsetMatrix();
}

void TexEnv::SetMatrix(const float matrix[16])
{
    // FillTextureStage prefers a matrix property to m_Matrix, so a property left set here would
    // hide the new matrix.
    m_MatrixProperty = FastPropertyName();
    std::memcpy(m_Matrix, matrix, sizeof(m_Matrix));
    m_Identity = false;
}

void TexEnv::SetMipBias(float bias)
{
    m_MipBias = bias;
    MarkOwnerPassesStale();
}

void TexEnv::SetUVScale(float x, float y)
{
    m_UVScale[0] = x;
    m_UVScale[1] = y;
    if (m_ScaleOffsetLink != nullptr)
    {
        // The linked vector receives the scale already multiplied by the UV scale: a scale of 2
        // with x = 0.5 stores 1. m_Scale itself keeps 2, so repeated calls do not compound.
        m_ScaleOffsetLink[0] = m_Scale[0] * x;
        m_ScaleOffsetLink[1] = m_Scale[1] * y;
        m_ScaleOffsetLink[2] = m_Offset[0];
        m_ScaleOffsetLink[3] = m_Offset[1];
    }
    MarkOwnerPassesStale();
}

void TexEnv::SetTexture(TextureID id, int dimension, Texture* texture, float* scaleOffsetLink)
{
    m_ScaleOffsetLink = scaleOffsetLink;
    m_AssignedID = id;
    // A valid ID wins, and without a default name even an invalid one is taken as it is. Otherwise
    // a name with built-in tag 0 is looked up in the global sheet and any other in the device's
    // built-in values. If that source is absent, the effective ID is left empty for
    // FillTextureStage to replace.
    if (id.IsValid() || m_DefaultTexture.index == -1)
        m_EffectiveID = id;
    else if (m_DefaultTexture.BuiltinTag() == 0)
    {
        const TexEnv* global = PropertySheet::GetGlobal() != nullptr ? PropertySheet::GetGlobal()->FindTexEnv(m_DefaultTexture) : nullptr;
        m_EffectiveID = global != nullptr ? global->GetEffectiveTextureID() : TextureID();
    }
    else
    {
        GfxDevice* device = GetActiveGfxDevice();
        const int index = m_DefaultTexture.BuiltinIndex();
        m_EffectiveID = device != nullptr && index < kBuiltinTextureCount
                            ? device->GetBuiltinParamValues().GetTexEnv(index).texture
                            : TextureID();
    }
    m_BoundDimension = dimension;
    // Neutral values go in first because a null texture returns before the access table can supply
    // others.
    m_UVScale[0] = m_UVScale[1] = 1.0F;
    m_MipBias = 0.0F;
    if (texture == nullptr)
        return;
    const TexEnvTextureAccess& access = GetTexEnvTextureAccess();
    access.getUVScale(texture, &m_UVScale[0], &m_UVScale[1]);
    m_MipBias = access.getMipBias(texture);
    // Binding the same texture again keeps the existing entry instead of adding a second. For a
    // new one, the old list must be left before m_Texture is overwritten, since LeaveTextureUsers
    // works on that member.
    if (texture != m_Texture)
    {
        LeaveTextureUsers();
        m_Texture = texture;
        m_UserIndex = access.addTexEnvUser(texture, this);
    }
    const int textureDimension = access.getDimension(texture);
    // A mismatch is only reported; the binding is already complete and stays. The message comes
    // last, so nothing here uses the texture after a log handler has run.
    if (m_DeclaredDimension != kTexDimAny && m_DeclaredDimension != textureDimension)
    {
        char message[256];
        std::snprintf(message, sizeof(message), "Error assigning %s texture to %s texture property: Dimensions must match",
                      TextureDimensionWord(textureDimension), TextureDimensionWord(m_DeclaredDimension));
        ErrorString(message);
    }
}

void TexEnv::FillTextureStage(FastPropertyName textureProperty, FastPropertyName matrixProperty,
                              const PropertySheet* sheet, TextureBindingRecord& out)
{
    std::memset(&out, 0, sizeof(out));
    // Without any texture the process-wide default of the declared dimension
    // is kept in the environment. An environment with neither a texture nor
    // a default name asks again each time, so that the textures of a
    // restarted graphics device replace those of the previous one.
    if (!m_EffectiveID.IsValid() || (!m_AssignedID.IsValid() && m_DefaultTexture.index == -1))
    {
        m_EffectiveID = GetDefaultTextureForDimension(m_DeclaredDimension);
        // The record needs a concrete dimension, so "none" and "any" become 2D once a default
        // texture is used.
        if (m_BoundDimension == kTexDimNone || m_BoundDimension == kTexDimAny)
            m_BoundDimension = kTexDim2D;
    }
    out.textureID = m_EffectiveID.m_ID;
    out.nameID = textureProperty.index;
    out.mipBias = m_MipBias;

    bool identity = false;
    // The caller's matrix property comes first, then the environment's own, then m_Matrix. A
    // matrix read from a property is never flagged as identity, since its values are not
    // inspected.
    const FastPropertyName matrixSource = matrixProperty.index != -1 ? matrixProperty : m_MatrixProperty;
    if (matrixSource.index != -1)
    {
        int count = 0, source = 0;
        const float* matrix = PropertySheet::GetArrayValue(sheet, matrixSource, 16, &count, &source);
        std::memcpy(out.matrix, matrix, sizeof(out.matrix));
    }
    else
    {
        std::memcpy(out.matrix, m_Matrix, sizeof(out.matrix));
        identity = m_Identity;
    }
    if (m_UVScale[0] != 1.0F || m_UVScale[1] != 1.0F)
    {
        // Elements 0, 4, 8 and 12 make up the resulting x and 1, 5, 9 and 13 the y, so the UV
        // scale applies after the transform, offset included: 2u + 0.5 with a UV scale of 0.5
        // becomes u + 0.25. Only the copy in out is changed, so later fills start from the
        // unscaled matrix.
        for (int row = 0; row < 4; ++row)
        {
            out.matrix[row * 4 + 0] *= m_UVScale[0];
            out.matrix[row * 4 + 1] *= m_UVScale[1];
        }
        identity = false;
    }
    // Bits 0 to 3 hold the dimension, 4 to 7 the texgen mode and bit 8 the identity flag.
    // Dimension 2 with kTexGenObject and identity gives 0x122.
    out.flags = static_cast<uint16_t>((m_BoundDimension & 0xF) | ((m_TexGen & 0xF) << 4) | (identity ? 0x100 : 0));
}

void TexEnv::BindTextureWithTexelSize(Texture* texture, float* outTexelSize, int builtinVectorIndex)
{
    if (texture == nullptr)
    {
        // Unbinding keeps the scale-offset link and leaves outTexelSize and the built-in vector
        // unwritten.
        SetTexture(TextureID(), kTexDimNone, nullptr, m_ScaleOffsetLink);
        return;
    }
    const TexEnvTextureAccess& access = GetTexEnvTextureAccess();
    // Read first: a texture of the wrong dimension is logged while it is
    // bound, and a log handler may destroy it.
    float texel[4] = {0.0F, 0.0F, 0.0F, 0.0F};
    access.getTexelSize(texture, &texel[0], &texel[1]);
    texel[2] = static_cast<float>(access.getGLWidth(texture));
    texel[3] = static_cast<float>(access.getGLHeight(texture));
    SetTexture(access.getTextureID(texture), access.getDimension(texture), texture, m_ScaleOffsetLink);
    if (outTexelSize != nullptr)
        std::memcpy(outTexelSize, texel, sizeof(texel));
    GfxDevice* device = GetActiveGfxDevice();
    if (builtinVectorIndex != -1 && device != nullptr && builtinVectorIndex >= 0 && builtinVectorIndex < kBuiltinVectorCount)
        device->GetBuiltinParamValues().GetVector(builtinVectorIndex) = Vector4f(texel[0], texel[1], texel[2], texel[3]);
}

TexEnv& GetStageTexEnv(FastPropertyName stageTexture, const PropertySheet* sheet)
{
    int source = 0;
    // The sheets own their environments; a stage only caches the default
    // texture in the one it reads.
    return const_cast<TexEnv&>(*PropertySheet::GetTexEnvValue(sheet, stageTexture, kTexDimAny, &source));
}

void GetTextureParamInfo(FastPropertyName parameter, const PropertySheet* sheet, int* outDimension, int* outTexGen)
{
    PropertySheet::GetTexEnvInfo(sheet, parameter, outDimension, outTexGen);
}

// Binds a bare ID with no Texture object behind it. Leaving the user list stops the old texture
// from overwriting the bias and UV scale set here, and dropping the link stops a later SetUVScale
// from writing to the sheet's vector.
void TexEnv::SetTextureID(TextureID id, float uvScaleX, float uvScaleY)
{
    m_EffectiveID = id;
    m_MipBias = 0.0F;
    LeaveTextureUsers();
    m_UVScale[0] = uvScaleX;
    m_UVScale[1] = uvScaleY;
    m_ScaleOffsetLink = nullptr;
}
} // namespace Teolin

bool IsTextureDimensionSupported(const GfxDevice&, int dimension)
{
    // The answer comes from the global capabilities; the device argument is not consulted.
    return dimension != kTexDim3D || GetGraphicsCaps().has3DTextures;
}
