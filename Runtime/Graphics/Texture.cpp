/*
 * Keeps a texture's sampler settings in step with the device and with the material slots bound to
 * it, and holds the process-wide mip limit and anisotropy limits. A setter that finds its value
 * changed stores it and calls the virtual ApplySettings, which sends the sampler state to the
 * device and the mip bias to the bound slots. The process-wide setters walk the live textures and
 * either apply the settings again or unload and upload them. Shader code reaches textures through
 * a table of plain functions, installed at class registration.
 */
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include <algorithm>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"

namespace
{
int s_MasterTextureLimit = 0;
// Mode and limits start in agreement: SetAnisoMode also gives 1 and 16 for the per-texture mode.
int s_AnisoMode = kTexAnisoPerTexture;
int s_AnisoMin = 1;
int s_AnisoMax = 16;

// The live textures that the global settings reach: every one but the
// procedural textures, whose material regenerates them. Each is taken with
// its life check: an upload may log (a device refusing a format), and a
// script log handler may destroy any texture meanwhile.
void TakeReloadableTextures(ObjectSnapshot<Texture>& snapshot)
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(Texture::kClassID, &objects, true);
    // The class id is compared exactly, so a class derived from ProceduralTexture with an id of
    // its own would be taken.
    for (Object* object : objects)
        if (object->GetClassID() != ProceduralTexture::kClassID)
            snapshot.Add(*static_cast<Texture*>(object));
}
} // namespace

void Texture::RegisterClass()
{
    // No producer function is passed, since the abstract root is not created by itself.
    RegisterObjectClass<Texture>(nullptr, true);
    InstallTextureAccess();
}

void Texture::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

int GLTextureSettings::EffectiveAniso() const
{
    // Level 0 opts out of anisotropy even in forced mode, and point filtering has no use for it.
    // With the forced limits 9 and 16, level 1 becomes 9, while level 0 stays at 1.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterPoint)
        return 1;
    // The maximum is applied last and so wins: with both limits at 1, level 8 comes out as 1.
    return std::min(std::max(m_Aniso, s_AnisoMin), s_AnisoMax);
}

void GLTextureSettings::Apply(TextureID texture, int dimension, bool hasMipMap, int colorSpace) const
{
    // Without an active device the settings just stay in the fields until the next apply.
    if (GfxDevice* device = GetActiveGfxDevice())
        device->SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, EffectiveAniso(), hasMipMap,
                                 colorSpace != 0);
}

Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // Reserves an id only; no pixels reach the device here. Without a backend device the id stays
    // 0, which the release code takes as nothing to free.
    if (GfxDevice* device = GetBackendGfxDevice())
        m_TexID = device->CreateTextureID();
}

Texture::~Texture()
{
    // A derived destructor may already have released everything; the zeroed id and the emptied
    // slot list make this second pass harmless.
    Texture::ReleaseResourcesBeforeDelete();
}

bool Texture::ReleaseResourcesBeforeDelete()
{
    if (m_TexID.m_ID != 0)
    {
        if (GfxDevice* device = GetBackendGfxDevice())
            device->FreeTextureID(m_TexID);
        m_TexID = TextureID();
    }
    // The slots hold plain pointers to this texture and would dangle if they were not told.
    ReleaseTexEnvUsers();
    return true;
}

void Texture::CheckConsistency()
{
    // Stored values may lie outside the enums: a filter mode of 5 becomes 2. The anisotropy level
    // is left alone because EffectiveAniso limits it on use.
    m_TextureSettings.m_FilterMode = std::clamp(m_TextureSettings.m_FilterMode, 0, 2);
    m_TextureSettings.m_WrapMode = std::clamp(m_TextureSettings.m_WrapMode, 0, 1);
}

void Texture::ResetToDefaults()
{
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::GetColorSpaceForDevice() const
{
    return ProjectColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetColorSpaceForDevice());
    // The mip bias is not among the values given to SetTextureParams, so it travels through the
    // slots.
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipBias(float bias)
{
    // A NaN bias never equals itself, so it is applied again on each call.
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySettings();
}

void Texture::SetColorSpaceAndApply(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void Texture::SetUVScale(float x, float y)
{
    // Bound slots keep the old scale until NotifyUVScaleChanged is called.
    m_UVScaleX = x;
    m_UVScaleY = y;
}

int Texture::AddTexEnvUser(Teolin::TexEnv* env)
{
    m_TexEnvUsers.push_back(env);
    // The index is the slot's handle for a quick removal. It stays right until another removal
    // moves the slot, which is then told through SetUserIndex.
    return static_cast<int>(m_TexEnvUsers.size()) - 1;
}

void Texture::RemoveTexEnvUser(Teolin::TexEnv* env, int index)
{
    // A stale index (the list was released meanwhile) is looked up by the environment.
    if (index < 0 || index >= static_cast<int>(m_TexEnvUsers.size()) || m_TexEnvUsers[index] != env)
    {
        const auto found = std::find(m_TexEnvUsers.begin(), m_TexEnvUsers.end(), env);
        if (found == m_TexEnvUsers.end())
            return;
        index = static_cast<int>(found - m_TexEnvUsers.begin());
    }
    // The last entry fills the gap, so removal moves one slot at most and the order is not kept.
    // Removing A from A, B, C leaves C, B and tells C its new index 0. When env is itself the last
    // entry, nobody needs telling.
    Teolin::TexEnv* moved = m_TexEnvUsers.back();
    m_TexEnvUsers[index] = moved;
    m_TexEnvUsers.pop_back();
    if (moved != env)
        moved->SetUserIndex(index);
}

void Texture::NotifyMipBiasChanged()
{
    // The loop runs over the live list, so SetMipBias must not add or remove users of this
    // texture.
    for (Teolin::TexEnv* env : m_TexEnvUsers)
        env->SetMipBias(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (Teolin::TexEnv* env : m_TexEnvUsers)
        env->SetUVScale(m_UVScaleX, m_UVScaleY);
}

void Texture::ReleaseTexEnvUsers()
{
    for (Teolin::TexEnv* env : m_TexEnvUsers)
        env->ForgetTexture();
    // Swapping with an empty vector also gives back the capacity, which clear would keep.
    std::vector<Teolin::TexEnv*>().swap(m_TexEnvUsers);
}

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    // An unchanged limit returns here even when reload is true.
    if (limit == s_MasterTextureLimit)
        return;
    // Stored before the reload, because the uploads below read the limit to decide how many levels
    // to skip.
    s_MasterTextureLimit = limit;
    if (!reload)
        return;
    ObjectSnapshot<Texture> textures;
    TakeReloadableTextures(textures);
    for (size_t i = 0; i < textures.Size(); ++i)
    {
        if (Texture* texture = textures.LiveAt(i))
        {
            // Unforced, so a texture whose only copy is on the device may decline to unload.
            texture->UnloadFromGfxDevice(false);
            texture->UploadToGfxDevice();
        }
    }
    // Procedural textures were left out of the snapshot and are renewed through their materials.
    ReloadAllProceduralMaterials(true, true);
    MarkAllSpritesForUVRegeneration();
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetAnisoMode(int mode, bool force)
{
    // With force the same mode is applied again, which also puts back limits changed through
    // SetGlobalAnisoLimits.
    if (mode == s_AnisoMode && !force)
        return;
    s_AnisoMode = mode;
    if (mode == kTexAnisoForced)
        SetGlobalAnisoLimits(9, 16);
    else if (mode == kTexAnisoDisabled)
        SetGlobalAnisoLimits(1, 1);
    else
        SetGlobalAnisoLimits(1, 16);
    // Procedural textures are included here, since settings are applied without uploading pixels.
    std::vector<Object*> textures;
    FindAllObjectsOfClass(Texture::kClassID, &textures, true);
    for (Object* texture : textures)
        static_cast<Texture*>(texture)->ApplySettings();
}

int Texture::GetAnisoMode()
{
    return s_AnisoMode;
}

void Texture::SetGlobalAnisoLimits(int minimum, int maximum)
{
    // The limits take effect before the checks: a value out of range is reported, not corrected.
    s_AnisoMin = minimum;
    s_AnisoMax = maximum;
    if (minimum <= 0)
        AssertString("gUserMinAniso < 1");
    if (maximum > 16)
        AssertString("gUserMaxAniso > 16");
}

void Texture::GetGlobalAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_AnisoMin;
    maximum = s_AnisoMax;
}

void Texture::ReloadAll(bool unload, bool load, bool forceUnload)
{
    ObjectSnapshot<Texture> textures;
    TakeReloadableTextures(textures);
    for (size_t i = 0; i < textures.Size(); ++i)
    {
        Texture* texture = textures.LiveAt(i);
        if (texture == nullptr)
            continue;
        if (unload)
        {
            texture->UnloadFromGfxDevice(forceUnload);
            // The bound slots forget the texture on an unload, so they have to be bound again
            // afterwards.
            texture->ReleaseTexEnvUsers();
        }
        if (load)
            texture->UploadToGfxDevice();
    }
    ReloadAllProceduralMaterials(unload, load);
    MarkAllSpritesForUVRegeneration();
}

namespace
{
TextureID AccessTextureID(const Texture* texture) { return texture->GetTextureID(); }
int AccessDimension(const Texture* texture) { return texture->GetDimension(); }
void AccessTexelSize(const Texture* texture, float* outX, float* outY)
{
    *outX = texture->GetTexelSizeX();
    *outY = texture->GetTexelSizeY();
}
int AccessGLWidth(const Texture* texture) { return texture->GetGLWidth(); }
int AccessGLHeight(const Texture* texture) { return texture->GetGLHeight(); }
void AccessUVScale(const Texture* texture, float* outX, float* outY)
{
    *outX = texture->GetUVScaleX();
    *outY = texture->GetUVScaleY();
}
float AccessMipBias(const Texture* texture) { return texture->GetSettings().m_MipBias; }
int AccessAddUser(Texture* texture, Teolin::TexEnv* env) { return texture->AddTexEnvUser(env); }
void AccessRemoveUser(Texture* texture, Teolin::TexEnv* env, int index) { texture->RemoveTexEnvUser(env, index); }
// Gives null for an object that is not a texture, which a static cast could not detect.
Texture* AccessFromObject(Object* object) { return dynamic_cast<Texture*>(object); }
int32_t AccessInstanceID(const Texture* texture) { return texture->GetInstanceID(); }

static_assert(Texture::kClassID == kTexEnvTextureClassID, "the shader runtime finds textures by this class id");

// The entries are matched by position, so their order must follow the fields of
// TexEnvTextureAccess.
const TexEnvTextureAccess kTextureAccess = {AccessTextureID, AccessDimension, AccessTexelSize, AccessGLWidth,
                                            AccessGLHeight,  AccessUVScale,   AccessMipBias,   AccessAddUser,
                                            AccessRemoveUser, AccessFromObject, AccessInstanceID};
} // namespace

void InstallTextureAccess()
{
    // Only the address is handed over; the table has static storage and outlives its users.
    SetTexEnvTextureAccess(&kTextureAccess);
    SetDefaultTextureLookup(&GetDefaultTextureIDForDimension);
}
