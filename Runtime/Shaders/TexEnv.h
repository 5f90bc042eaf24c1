#pragma once
#include <cstdint>
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;
class GfxDevice;
struct TextureBindingRecord;

namespace Teolin
{
class PropertySheet;

// Texture-coordinate generation modes.
enum TexGenMode
{
    kTexGenDisabled = 0,
    kTexGenSphereMap,
    kTexGenObject,
    kTexGenEyeLinear,
    kTexGenCubeReflect,
    kTexGenCubeNormal,
};

// The words the dimension messages use: "NONE", "1D", "2D", "3D", "cubemap", "any".
const char* TextureDimensionWord(int dimension);

// The runtime texture environment of one texture property: which texture is
// bound and how its coordinates are transformed.
class TexEnv
{
public:
    TexEnv();
    // Copies everything but the owner and the scale-offset link, and joins
    // the same texture's user list.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv();

    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetScaleOffsetComponent(int index, float value);
    void SetMatrix(const float matrix[16]);
    void SetTexGen(int mode) { m_TexGen = mode; }
    // Called by the texture when its values change.
    void SetMipBias(float bias);
    void SetUVScale(float x, float y);
    void SetTexture(TextureID id, int dimension, Texture* texture, float* scaleOffsetLink);
    void SetTextureID(TextureID id, float uvScaleX, float uvScaleY);
    // The device's binding of this environment for one texture stage or
    // program texture. A matrix property other than -1 replaces the
    // environment's matrix. An environment without any texture takes the
    // process-wide default texture of its declared dimension.
    void FillTextureStage(FastPropertyName textureProperty, FastPropertyName matrixProperty, const PropertySheet* sheet,
                          TextureBindingRecord& out);
    // Binds the texture (null: unbind, falling back to the default texture)
    // and forms (texel width, texel height, width, height); written to out
    // when given, and to the device's built-in vector of that index unless -1.
    void BindTextureWithTexelSize(Texture* texture, float* outTexelSize, int builtinVectorIndex);
    // The texture told it is going away: forget it without touching its list.
    void ForgetTexture() { m_Texture = nullptr; m_UserIndex = -1; }
    // The texture moved this environment to another place in its user list.
    void SetUserIndex(int index) { m_UserIndex = index; }

    int GetBoundDimension() const { return m_BoundDimension; }
    int GetDeclaredDimension() const { return m_DeclaredDimension; }
    void SetDeclaredDimension(int dimension) { m_DeclaredDimension = dimension; }
    void SetBoundDimension(int dimension) { m_BoundDimension = dimension; }
    TextureID GetAssignedTextureID() const { return m_AssignedID; }
    TextureID GetEffectiveTextureID() const { return m_EffectiveID; }
    Texture* GetTexture() const { return m_Texture; }
    int GetUserIndex() const { return m_UserIndex; }
    PropertySheet* GetOwner() const { return m_Owner; }
    void SetOwner(PropertySheet* owner) { m_Owner = owner; }
    float* GetScaleOffsetLink() const { return m_ScaleOffsetLink; }
    // Where the owning sheet keeps this property's "_ST" vector.
    void SetScaleOffsetLink(float* link) { m_ScaleOffsetLink = link; }
    const float* GetUVScale() const { return m_UVScale; }
    float GetMipBias() const { return m_MipBias; }
    const float* GetMatrix() const { return m_Matrix; }
    FastPropertyName GetMatrixProperty() const { return m_MatrixProperty; }
    void SetMatrixProperty(FastPropertyName name) { m_MatrixProperty = name; }
    const float* GetScale() const { return m_Scale; }
    const float* GetOffset() const { return m_Offset; }
    bool IsIdentity() const { return m_Identity; }
    int GetTexGen() const { return m_TexGen; }
    FastPropertyName GetDefaultTexture() const { return m_DefaultTexture; }
    void SetDefaultTexture(FastPropertyName name) { m_DefaultTexture = name; }

private:
    void LeaveTextureUsers();
    void MarkOwnerPassesStale();
    void RewriteScaleOffsetMatrix();

    int m_BoundDimension = kTexDimNone;
    int m_DeclaredDimension = kTexDimAny;
    TextureID m_AssignedID;
    TextureID m_EffectiveID;
    Texture* m_Texture = nullptr;
    int m_UserIndex = -1;
    PropertySheet* m_Owner = nullptr;
    float* m_ScaleOffsetLink = nullptr;
    float m_UVScale[2] = {1.0F, 1.0F};
    float m_MipBias = 0.0F;
    float m_Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    FastPropertyName m_MatrixProperty;
    float m_Scale[2] = {1.0F, 1.0F};
    float m_Offset[2] = {0.0F, 0.0F};
    bool m_Identity = true;
    int m_TexGen = kTexGenDisabled;
    FastPropertyName m_DefaultTexture;
};
// The texture environment a fixed-function stage samples: the stage's
// texture property of any dimension through the material and global sheets.
TexEnv& GetStageTexEnv(FastPropertyName stageTexture, const PropertySheet* sheet);
// Bound dimension and texture-coordinate generation of a program's texture
// parameter; -1 for both when the property has no environment.
void GetTextureParamInfo(FastPropertyName parameter, const PropertySheet* sheet, int* outDimension, int* outTexGen);
} // namespace Teolin

// False only for 3D textures on a device without them.
bool IsTextureDimensionSupported(const GfxDevice& device, int dimension);
