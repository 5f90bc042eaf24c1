/*
 * Joins a shader with saved property values and applies the shader's passes for drawing. The saved
 * values are what is serialized; a property sheet for drawing is built on demand from the shader
 * and those values. Setters update the sheet, mark the pass caches stale and refresh the hashes
 * that depend on the property. The next draw with the material's own shader clears stale caches,
 * then reuses a resolved state, plays a recorded list or applies the pass afresh. Resolving a
 * shader or logging can destroy the material, so the building and drawing paths check that it is
 * alive before going on.
 */
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendererCopy.h"
#include <cstring>
#include <map>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPassState.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Material, &ProduceObject<Material>, false)

namespace
{
constexpr int32_t kMaterialVersion = 3;
// Given to the default material and the empty slot material.
constexpr int kBuiltinHideFlags = 13;
constexpr int kCreatedFromCodeMode = 4;

// Both are made on first use, and made again when Get finds no object.
PPtr<Material> s_DefaultMaterial;
PPtr<Material> s_EmptySlotMaterial;

// Both went with the objects at shutdown; their ids may name other objects
// in the next run.
void ForgetBuiltinMaterials()
{
    s_DefaultMaterial = PPtr<Material>();
    s_EmptySlotMaterial = PPtr<Material>();
}
// Only a shutdown callback is given: the materials are made on demand, so there is nothing to do
// at startup.
RegisterStartupShutdown s_RegisterBuiltinMaterialReset(nullptr, &ForgetBuiltinMaterials, 0);

// Puts the global keyword mask back on every way out of a draw call.
class KeywordMaskScope
{
public:
    // The material's bits are added to the global ones, never put in their place: a global mask of
    // 5 and a material mask of 2 draw with 7, and the destructor restores 5.
    explicit KeywordMaskScope(ShaderKeywordMask added) : m_Saved(GlobalShaderKeywordMask) { GlobalShaderKeywordMask |= added; }
    ~KeywordMaskScope() { GlobalShaderKeywordMask = m_Saved; }
    KeywordMaskScope(const KeywordMaskScope&) = delete;
    KeywordMaskScope& operator=(const KeywordMaskScope&) = delete;

private:
    ShaderKeywordMask m_Saved;
};

// A null pass reads nothing, so a shader's absent shadow pass can be handed straight in.
bool ReadsProperty(const Teolin::ShaderPass* pass, FastPropertyName name)
{
    return pass != nullptr && pass->usage.ids.count(name.index) != 0;
}

// Both conditions are needed: a plain vector set through SetColor is stored unconverted even in a
// linear project.
bool IsColorForSpace(const Teolin::PropertySheet& sheet, FastPropertyName name)
{
    return sheet.IsColor(name) && ProjectUsesLinearSpace();
}

// Gives up one reference and nulls the caller's pointer, so a second call on the same pointer does
// nothing.
void ReleaseShared(ThreadSharedObject*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}
} // namespace

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

// The sheet and the recorded lists are counted references, which have to be given up explicitly.
Material::~Material()
{
    ReleaseSheet();
    ClearPassCaches();
}

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    // Writing takes the shader's defaults into the saved properties first, so that they are stored
    // even if no sheet was built. For a reading transfer the call is not compiled in, so loading
    // does not resolve the shader at this point.
    if constexpr (TransferFunction::kIsWriting)
        EnsureSavedDefaults();
    transfer.SetLayoutVersion(kMaterialVersion);
    Super::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
ORVEL_INSTANTIATE_TRANSFER(Material);

void Material::AwakeAfterLoad(AwakeMode)
{
    // The mask comes first: it is not serialized, and BuildPropertySheet ends by hashing the
    // shadow passes with it.
    UpdateKeywordMask();
    ReleaseSheet();
    // BuildPropertySheet returns before setting this flag when there is no parsed shader, so it is
    // set here as well.
    m_PassCachesStale = true;
    BuildPropertySheet();
}

// Clears the custom queue, the sheet and the saved values, but keeps the shader reference and the
// keyword names. The sheet is built at once only if the own shader or the error shader can be had;
// otherwise a later use builds it.
void Material::ResetToDefaults()
{
    m_CustomRenderQueue = -1;
    ReleaseSheet();
    m_PassCachesStale = true;
    m_SavedProperties.Clear();
    if (ResolveShader() != nullptr || Shader::GetErrorShader() != nullptr)
    {
        UpdateKeywordMask();
        BuildPropertySheet();
    }
}

size_t Material::ReportedMemoryBytes() const
{
    return NamedObject::ReportedMemoryBytes() + (m_PropertySheet != nullptr ? m_PropertySheet->ComputeMemorySize() : 0);
}

// ---------------------------------------------------------------------------
// Creation

Material* Material::CreateFromCode()
{
    auto* material = static_cast<Material*>(CreateObjectOfClass(kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // Both steps run before a caller can set the shader. CreateWithShader and CreateCopy therefore
    // build the sheet again afterwards, and InstantiateForRenderer puts a copy of the source's
    // sheet, if it has one, in its place.
    material->ResetToDefaults();
    material->AwakeAfterLoad(static_cast<AwakeMode>(kCreatedFromCodeMode));
    return material;
}

Material* Material::CreateWithShader(Shader* shader, int hideFlags)
{
    Material* material = CreateFromCode();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    material->m_Shader = shader;
    // A false result means the new material was destroyed while its sheet was built, so the
    // pointer must not be handed out. With a null shader the sheet comes from the error shader.
    return material->BuildPropertySheet() ? material : nullptr;
}

// Takes over the name, the shader and the saved properties and builds a new sheet from them.
// Keywords, the custom queue and values held only in the source's sheet stay behind;
// InstantiateForRenderer carries those along.
Material* Material::CreateCopy(const Material& source, int hideFlags)
{
    Material* material = CreateFromCode();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.MergeMissing(source.m_SavedProperties);
    return material->BuildPropertySheet() ? material : nullptr;
}

namespace
{
std::map<ClassID, MaterialRendererCopyMaker>& RendererCopyMakers()
{
    // A local static is built on first call, so makers can be registered during static
    // initialization in any order.
    static std::map<ClassID, MaterialRendererCopyMaker> makers;
    return makers;
}
} // namespace

void SetMaterialRendererCopyMaker(ClassID classId, MaterialRendererCopyMaker maker)
{
    // A later maker for the same class replaces the earlier one; a null maker removes the entry,
    // and copies of that class are made by CreateFromCode again.
    if (maker != nullptr)
        RendererCopyMakers()[classId] = maker;
    else
        RendererCopyMakers().erase(classId);
}

// Gives the renderer a material of its own. A null material stands for the default one, and null
// comes back when neither a default nor a copy can be made.
Material* Material::InstantiateForRenderer(Material* material, const Object* renderer, int flags)
{
    if (material == nullptr)
        material = GetDefault();
    if (material == nullptr)
        return nullptr;
    // A null renderer counts as id 0. When the owner id already matches, the material itself is
    // returned, so a renderer that asks again with its own instance gets no second copy.
    const InstanceID rendererId = renderer != nullptr ? renderer->GetInstanceID() : 0;
    if (material->m_OwnerRendererID == rendererId)
        return material;
    // Bit 0 of flags silences the message. The message does not stop the copy from being made.
    if ((flags & 1) == 0 && !IsWorldPlaying())
        LogMessage("Instantiating material due to calling renderer.material during edit mode. This will leak materials into "
                   "the scene. You most likely want to use renderer.sharedMaterial instead.",
                   0, "", __LINE__, kLogModeError, rendererId, 0);

    const auto maker = RendererCopyMakers().find(material->GetClassID());
    Material* copy = maker != RendererCopyMakers().end() ? maker->second(*material) : CreateFromCode();
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRendererID = rendererId;
    // The live sheet is copied, not rebuilt, so values that exist only there, such as matrices,
    // come along. The keyword mask and hashes below belong to this same shader and sheet and can
    // be copied instead of computed.
    if (material->m_PropertySheet != nullptr)
        copy->AdoptSheetCopy(*material->m_PropertySheet);
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    copy->m_ShaderKeywordMask = material->m_ShaderKeywordMask;
    copy->m_ShadowCollectorHash = material->m_ShadowCollectorHash;
    copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
    copy->m_StateKeyHash = material->m_StateKeyHash;
    return copy;
}

Material* Material::GetDefault()
{
    if (Material* existing = s_DefaultMaterial.Get())
        return existing;
    ScriptMapper* mapper = ScriptMapper::Get();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Diffuse") : nullptr;
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    // Without even the error shader there is nothing a default could draw with.
    if (shader == nullptr)
        return nullptr;
    Material* material = CreateWithShader(shader, kBuiltinHideFlags);
    // Stored even when null: the next call then finds nothing and tries again.
    s_DefaultMaterial = material;
    return material;
}

Material* Material::GetEmptySlotMaterial()
{
    if (Material* existing = s_EmptySlotMaterial.Get())
        return existing;
    // No shader is assigned, so GetShader answers with the error shader for this material.
    Material* material = CreateFromCode();
    if (material != nullptr)
        material->SetHideFlags(kBuiltinHideFlags);
    s_EmptySlotMaterial = material;
    return material;
}

// ---------------------------------------------------------------------------
// Shader, queue and tags

Shader* Material::ResolveShader() const
{
    // Null when the material's own shader cannot be had; GetShader puts the error shader in its
    // place. Tags and state hashes use this form, so without its own shader a material answers tag
    // queries with the caller's default and has zero hashes.
    return m_Shader.Get();
}

Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
    if (shader == nullptr)
        return;
    // After a false result this object no longer exists, and its caches must not be touched.
    if (BuildPropertySheet())
        ClearPassCaches();
}

int Material::GetRenderQueue() const
{
    // A custom queue of 0 or more wins: 3000 is returned as 3000, while the -1 set by a reset
    // falls through to the active subshader's queue.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return 2000;
    return parsed->GetSubShaderQueue(parsed->activeSubShader);
}

int Material::GetPassCount() const
{
    return GetPassCountOf(GetShader());
}

int Material::GetPassCountOf(const Shader* shader)
{
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    // The active index is checked on both sides because it may name no subshader; such a shader
    // counts as having no passes.
    if (parsed == nullptr || parsed->activeSubShader < 0 || parsed->activeSubShader >= static_cast<int>(parsed->subShaders.size()))
        return 0;
    return static_cast<int>(parsed->subShaders[parsed->activeSubShader]->GetPasses().size());
}

// Works on ids throughout: the tag name becomes an id, the parsed shader gives the id of the
// value, and that id is turned back into text. The text has the letter case in which the value was
// first met, which may differ from this shader's source. Each step that finds nothing ends in
// defaultValue.
std::string Material::GetTag(const std::string& tag, int flags, const std::string& defaultValue) const
{
    Shader* shader = ResolveShader();
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return defaultValue;
    // Asking adds no name: scripts may ask for any number of names.
    const int32_t name = FindShaderTagID(tag.c_str());
    if (name == -1)
        return defaultValue;
    const int32_t value = parsed->GetTag(name, (flags & 1) != 0);
    if (value == -1)
        return defaultValue;
    const char* text = GetShaderTagName(value);
    return text != nullptr ? std::string(text) : defaultValue;
}

// ---------------------------------------------------------------------------
// Keywords

void Material::SetShaderKeywords(const std::vector<std::string>& keywords)
{
    m_ShaderKeywords = keywords;
    // The mask must be ready before the hashes, which are computed from it. The pass caches need
    // no stale mark here: each kept list and resolved state is compared with the keyword mask it
    // was made under.
    UpdateKeywordMask();
    UpdatePassStateHashes();
}

void Material::UpdateKeywordMask()
{
    // Started from zero so that keywords no longer in the list lose their bits.
    m_ShaderKeywordMask = 0;
    for (const std::string& keyword : m_ShaderKeywords)
        m_ShaderKeywordMask |= ShaderKeywordBit(GetShaderKeywordIndex(keyword.c_str()));
}

// ---------------------------------------------------------------------------
// Properties

Teolin::PropertySheet* Material::EnsureSheet()
{
    if (m_PropertySheet == nullptr && !BuildPropertySheet())
        return nullptr;
    // A build can succeed and still leave no sheet, when no parsed shader is at hand. An empty
    // sheet is made then, so that values can be set and read back. Null is returned only when the
    // build destroyed this material.
    if (m_PropertySheet == nullptr)
    {
        m_PropertySheet = new Teolin::PropertySheet();
        m_PropertySheet->SetOwnerMaterial(this);
    }
    return m_PropertySheet;
}

// The pointer is borrowed. The material lets go of the sheet whenever it builds a new one or
// adopts a copy, so a caller that holds it longer needs its own reference.
Teolin::PropertySheet* Material::GetPropertySheet()
{
    return EnsureSheet();
}

// The saved entry is written before EnsureSheet, so a sheet built by that call already starts from
// the new value. A name without a saved entry at that moment changes only the sheet.
// OnPropertyChanged comes last because it hashes what the sheet now holds. The colour and texture
// transform setters follow the same order.
void Material::SetFloat(FastPropertyName name, float value)
{
    auto saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    Teolin::PropertySheet* sheet = EnsureSheet();
    if (sheet == nullptr)
        return;
    sheet->SetFloat(name, value);
    m_PassCachesStale = true;
    OnPropertyChanged(name);
}

float Material::GetFloat(FastPropertyName name)
{
    Teolin::PropertySheet* sheet = EnsureSheet();
    return sheet != nullptr ? sheet->GetFloat(name) : 0.0F;
}

void Material::SetColor(FastPropertyName name, const ColorRGBA& color)
{
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    Teolin::PropertySheet* sheet = EnsureSheet();
    if (sheet == nullptr)
        return;
    // Only the sheet gets the linear value; the saved entry above keeps the colour as the caller
    // gave it.
    const ColorRGBA value = IsColorForSpace(*sheet, name) ? GammaToLinearSpace(color) : color;
    sheet->SetVector(name, Vector4f(value.r, value.g, value.b, value.a));
    m_PassCachesStale = true;
    OnPropertyChanged(name);
}

// Components 0 to 3 are r, g, b and a, reached by counting floats from r, so the four members must
// lie together in that order. Other indices return before anything is changed.
void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    Teolin::PropertySheet* sheet = EnsureSheet();
    if (sheet == nullptr)
        return;
    // Any component, alpha included, follows the colour space here.
    sheet->SetVectorComponent(name, component, IsColorForSpace(*sheet, name) ? GammaToLinearSpace(value) : value);
    m_PassCachesStale = true;
    OnPropertyChanged(name);
}

ColorRGBA Material::GetColor(FastPropertyName name)
{
    Teolin::PropertySheet* sheet = EnsureSheet();
    if (sheet == nullptr)
        return ColorRGBA(0.0F, 0.0F, 0.0F, 0.0F);
    const Vector4f& v = sheet->GetVector(name);
    const ColorRGBA color(v.x, v.y, v.z, v.w);
    // Undoes the conversion made by SetColor, so callers see gamma values whatever the project's
    // colour space.
    return IsColorForSpace(*sheet, name) ? LinearToGammaSpace(color) : color;
}

float Material::GetColorComponent(FastPropertyName name, int component)
{
    if (component < 0 || component > 3)
        return 0.0F;
    const ColorRGBA color = GetColor(name);
    return (&color.r)[component];
}

// Reads 16 floats. There is no saved entry for a matrix: it lives in the sheet alone and has to be
// set again after the sheet is rebuilt, for example by SetShader.
void Material::SetMatrix(FastPropertyName name, const float values[16])
{
    Teolin::PropertySheet* sheet = EnsureSheet();
    if (sheet == nullptr)
        return;
    sheet->SetArray(name, 16, values);
    m_PassCachesStale = true;
    OnPropertyChanged(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    // The saved entry holds the texture's instance id, with 0 for no texture. It is written even
    // if no shader can be had; the sheet takes it up when it is built later.
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = texture != nullptr ? GetTexEnvTextureAccess().getInstanceID(texture) : 0;
    // Resolving may read the shader from its file, and a log handler run by
    // that may destroy this material.
    const ObjectLifeCheck life(*this);
    Shader* shader = ResolveShader();
    if (!life.IsAlive())
        return;
    if (shader != nullptr && shader->GetParsedShader() != nullptr)
    {
        // A texture of the wrong dimension is logged, and a log handler may
        // destroy this material, and its sheet with it, meanwhile.
        Teolin::PropertySheet* sheet = EnsureSheet();
        if (sheet == nullptr)
            return;
        // This extra reference keeps the sheet valid until SetTexture returns, even if the
        // material has released its own by then.
        sheet->AddRef();
        sheet->SetTexture(name, texture);
        sheet->Release();
        if (!life.IsAlive())
            return;
        m_PassCachesStale = true;
    }
    OnPropertyChanged(name);
}

Texture* Material::GetTexture(FastPropertyName name)
{
    // The texture is read from the saved entries, not from the sheet. The sheet is still ensured
    // first, because building it adds the shader's defaults to those entries and a null result
    // tells that the material is gone.
    if (EnsureSheet() == nullptr)
        return nullptr;
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? ResolveSavedTexture(saved->second.m_Texture) : nullptr;
}

void Material::SetTextureOffset(FastPropertyName name, float x, float y)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = Vector2f(x, y);
    Teolin::PropertySheet* sheet = EnsureSheet();
    if (sheet == nullptr)
        return;
    sheet->SetTextureOffset(name, x, y);
    m_PassCachesStale = true;
    OnPropertyChanged(name);
}

void Material::SetTextureScale(FastPropertyName name, float x, float y)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = Vector2f(x, y);
    Teolin::PropertySheet* sheet = EnsureSheet();
    if (sheet == nullptr)
        return;
    sheet->SetTextureScale(name, x, y);
    m_PassCachesStale = true;
    OnPropertyChanged(name);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's. For component 3 the
        // offset is picked and 3 & 1 gives index 1, its y.
        Vector2f& pair = component < 2 ? saved->second.m_Scale : saved->second.m_Offset;
        pair[component & 1] = value;
    }
    Teolin::PropertySheet* sheet = EnsureSheet();
    if (sheet == nullptr)
        return;
    sheet->SetTextureScaleOffsetComponent(name, component, value);
    m_PassCachesStale = true;
    OnPropertyChanged(name);
}

float Material::GetTextureScaleOffsetComponent(FastPropertyName name, int component)
{
    if (component < 0 || component > 3)
        return 0.0F;
    const Teolin::PropertySheet* sheet = EnsureSheet();
    if (sheet == nullptr)
        return 0.0F;
    const Teolin::TexEnv* env = sheet->FindTexEnv(name);
    // A name without a texture entry reads as the transform that changes nothing: scale 1, offset
    // 0.
    if (env == nullptr)
        return component < 2 ? 1.0F : 0.0F;
    return component < 2 ? env->GetScale()[component] : env->GetOffset()[component - 2];
}

bool Material::HasProperty(FastPropertyName name)
{
    const Teolin::PropertySheet* sheet = EnsureSheet();
    return sheet != nullptr && sheet->HasProperty(name);
}

// Takes over the saved values and a copy of the source's live sheet; shader, keywords and custom
// queue stay as they are. Copying from itself works too, since AdoptSheetCopy copies before it
// releases.
void Material::CopyPropertiesFrom(Material& source)
{
    m_SavedProperties = source.m_SavedProperties;
    // Building the source's sheet may log, and a log handler may destroy
    // either material meanwhile.
    const ObjectLifeCheck life(*this);
    Teolin::PropertySheet* sourceSheet = source.EnsureSheet();
    if (!life.IsAlive())
        return;
    if (sourceSheet == nullptr)
    {
        // The source is gone: the sheet is built again from the values copied.
        DropPropertySheet();
        return;
    }
    AdoptSheetCopy(*sourceSheet);
    m_PassCachesStale = true;
    // Computed here, not copied from the source: the two materials may have different shaders and
    // keywords, and the hashes depend on both.
    UpdatePassStateHashes();
}

// ---------------------------------------------------------------------------
// Sheet and caches

void Material::ReleaseSheet()
{
    if (m_PropertySheet == nullptr)
        return;
    // The sheet may outlive this material on the render thread.
    if (m_PropertySheet->GetOwnerMaterial() == this)
        m_PropertySheet->SetOwnerMaterial(nullptr);
    m_PropertySheet->Release();
    m_PropertySheet = nullptr;
}

void Material::AdoptSheetCopy(const Teolin::PropertySheet& source)
{
    // Copied before the old sheet goes: the source may be that very sheet.
    Teolin::PropertySheet* copy = new Teolin::PropertySheet(source);
    ReleaseSheet();
    m_PropertySheet = copy;
    m_PropertySheet->SetOwnerMaterial(this);
}

// Drops the old sheet, gets a new one from the shader or the error shader, takes the shader's
// defaults into the saved properties, lays the saved values over the sheet and refreshes the
// hashes. False is returned only when this material was destroyed on the way, after which no
// member may be touched. True does not promise a sheet: without a parsed shader m_PropertySheet
// stays null.
bool Material::BuildPropertySheet()
{
    ReleaseSheet();
    // Resolving may read the shader from its file, and a log handler run by
    // that may destroy this material.
    const ObjectLifeCheck life(*this);
    Shader* shader = GetShader();
    if (!life.IsAlive())
        return false;
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return true;
    m_PropertySheet = shader->CreatePropertySheet();
    m_PropertySheet->SetOwnerMaterial(this);
    if (const Teolin::PropertySheet* defaults = shader->GetParsedShader()->defaultSheet)
        m_SavedProperties.AddShaderDefaults(*defaults);
    // A saved texture that is not one, or of the wrong dimension, is logged,
    // and a log handler may destroy this material, and the sheet with it.
    Teolin::PropertySheet* sheet = m_PropertySheet;
    // Done through the local pointer, because m_PropertySheet cannot be read once the material is
    // gone.
    sheet->AddRef();
    m_SavedProperties.ApplyToSheet(*sheet, &life);
    sheet->Release();
    if (!life.IsAlive())
        return false;
    m_PassCachesStale = true;
    UpdatePassStateHashes();
    // Updating the hashes resolves the shader once more, which can also end this material, so the
    // check is made again.
    return life.IsAlive();
}

void Material::DropPropertySheet()
{
    ReleaseSheet();
    // Kept lists and states were made with the sheet just released. The next use of the properties
    // or the next draw builds a new one.
    m_PassCachesStale = true;
}

void Material::EnsureSavedDefaults()
{
    // A sheet is taken as the sign that the defaults are already in the saved properties, since
    // building one adds them. Without a sheet only the material's own shader is asked, so the
    // error shader's defaults are not added here.
    if (m_PropertySheet != nullptr)
        return;
    Shader* shader = ResolveShader();
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed != nullptr && parsed->defaultSheet != nullptr)
        m_SavedProperties.AddShaderDefaults(*parsed->defaultSheet);
}

// Gives up the reference held by each recorded list and forgets the resolved states. It also
// clears the stale flag, so it has to run after the change that made the caches stale.
void Material::ClearPassCaches()
{
    for (PassCache& cache : m_PassCaches)
    {
        for (PassCacheEntry& entry : cache.entries)
            ReleaseShared(entry.list);
        cache.entries.clear();
        ReleaseShared(cache.extra[0]);
        ReleaseShared(cache.extra[1]);
    }
    m_ResolvedPasses.clear();
    m_PassCachesStale = false;
}

size_t Material::CountResolvedPasses() const
{
    size_t count = 0;
    // Slots created by resizing but not filled have a null pass: if only slot 2 of three was
    // resolved, the count is 1.
    for (const ResolvedPass& resolved : m_ResolvedPasses)
        count += resolved.pass != nullptr ? 1 : 0;
    return count;
}

// The caller must have checked that the shader is parsed. The key and the state objects selected
// for it are updated together, because draws pass this same key on to the passes.
void Material::RecomputeStateKey(Shader& shader)
{
    Teolin::ParsedShader* parsed = shader.GetParsedShader();
    m_StateKeyHash = Teolin::ComputeStateKeyHash(parsed->stateProperties, m_PropertySheet);
    parsed->SelectStateObjects(static_cast<int32_t>(m_StateKeyHash), m_PropertySheet);
}

void Material::UpdatePassStateHashes()
{
    // Zeroed before the early return below, so no hash of an earlier shader or sheet is left
    // behind. A shader without one of the shadow passes keeps 0 for it.
    m_ShadowCollectorHash = 0;
    m_ShadowCasterHash = 0;
    m_StateKeyHash = 0;
    // Resolving may read the shader from its file, and a log handler run by
    // that may destroy this material.
    const ObjectLifeCheck life(*this);
    Shader* shader = ResolveShader();
    if (!life.IsAlive() || shader == nullptr || m_PropertySheet == nullptr || shader->GetParsedShader() == nullptr)
        return;
    if (Teolin::ShaderPass* caster = shader->GetSharedShadowCasterPass())
        m_ShadowCasterHash = caster->ComputeStateHash(m_ShaderKeywordMask, m_PropertySheet);
    if (Teolin::ShaderPass* collector = shader->GetSharedShadowCollectorPass())
        m_ShadowCollectorHash = collector->ComputeStateHash(m_ShaderKeywordMask, m_PropertySheet);
    RecomputeStateKey(*shader);
}

// Recomputes just the hashes that depend on the changed name: a shadow hash if that pass reads the
// property, the state key if the property is among the shader's state properties. The sheet must
// already hold the new value.
void Material::OnPropertyChanged(FastPropertyName name)
{
    // Resolving may read the shader from its file, and a log handler run by
    // that may destroy this material.
    const ObjectLifeCheck life(*this);
    Shader* shader = ResolveShader();
    if (!life.IsAlive() || shader == nullptr || m_PropertySheet == nullptr || shader->GetParsedShader() == nullptr)
        return;
    Teolin::ShaderPass* caster = shader->GetSharedShadowCasterPass();
    if (ReadsProperty(caster, name))
        m_ShadowCasterHash = caster->ComputeStateHash(m_ShaderKeywordMask, m_PropertySheet);
    Teolin::ShaderPass* collector = shader->GetSharedShadowCollectorPass();
    if (ReadsProperty(collector, name))
        m_ShadowCollectorHash = collector->ComputeStateHash(m_ShaderKeywordMask, m_PropertySheet);
    const std::vector<int32_t>& stateProperties = shader->GetParsedShader()->stateProperties;
    for (int32_t id : stateProperties)
    {
        if (id == name.index)
        {
            RecomputeStateKey(*shader);
            // The key covers all state properties at once, so one recomputation is enough.
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing

const ChannelAssigns* Material::SetPass(int passIndex, int subShaderIndex)
{
    Shader* shader = nullptr;
    if (!GetShaderForDrawing(shader))
        return nullptr;
    return SetPassOfShader(shader, passIndex, subShaderIndex);
}

bool Material::GetShaderForDrawing(Shader*& outShader)
{
    const InstanceID id = m_Shader.GetInstanceID();
    // Counted before the lookup: a lookup that destroys something is
    // followed by another.
    const uint64_t withdrawals = CountObjectWithdrawals();
    // The resolved pointer is reused from draw to draw while the shader id and the count of
    // withdrawn objects stay the same; after a withdrawal it might point to a destroyed shader. A
    // null result is looked up again on each draw, so a shader that turns up later is found.
    if (m_DrawShader == nullptr || id != m_DrawShaderID || withdrawals != m_DrawShaderWithdrawals)
    {
        // Resolving may read the shader from its file, and a log handler run
        // by that may destroy this material.
        const ObjectLifeCheck life(*this);
        Shader* resolved = ResolveShader();
        if (!life.IsAlive())
            return false;
        m_DrawShader = resolved;
        m_DrawShaderID = id;
        m_DrawShaderWithdrawals = withdrawals;
    }
    // The error shader is handed out but not stored, so it does not block later lookups. True can
    // still come with a null shader, if there is no error shader either.
    outShader = m_DrawShader != nullptr ? m_DrawShader : Shader::GetErrorShader();
    return true;
}

// False means this material is gone. True with shader set to null means the given shader was
// destroyed while the sheet was built, and the caller decides what follows: SetPassOfShader looks
// for another, the replacement and shadow paths draw nothing.
bool Material::BuildSheetForDrawing(Shader*& shader)
{
    if (shader == nullptr)
        return BuildPropertySheet();
    // Building the sheet may log (a saved texture that is not one), and a
    // log handler may destroy the shader the draw was given.
    const ObjectLifeCheck shaderLife(*shader);
    if (!BuildPropertySheet())
        return false;
    if (!shaderLife.IsAlive())
        shader = nullptr;
    return true;
}

const ChannelAssigns* Material::SetPassOfShader(Shader* shader, int passIndex, int subShaderIndex)
{
    // Set before the caches are searched, since the global mask is part of what they are matched
    // on. The scope holds copies only, so it can still restore the mask if the material is
    // destroyed below.
    KeywordMaskScope keywords(m_ShaderKeywordMask);
    if (m_PropertySheet == nullptr)
    {
        if (!BuildSheetForDrawing(shader))
            return nullptr;
        // The shader went: what stands in for it now draws.
        if (shader == nullptr && !GetShaderForDrawing(shader))
            return nullptr;
    }
    // Clearing waits for the draw, so many property changes between two draws cost one clear. It
    // follows the sheet build, which marks the caches stale itself.
    if (m_PassCachesStale)
        ClearPassCaches();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return nullptr;
    return ApplyCachedPass(*shader, passIndex, subShaderIndex);
}

// Tries a kept resolved state first, then a matching list, then recording a new list, and last
// resolving the state when the device refuses to record. An index out of range or a pass of
// another kind goes to the shader uncached.
const ChannelAssigns* Material::ApplyCachedPass(Shader& shader, int passIndex, int subShaderIndex)
{
    const int32_t stateKey = static_cast<int32_t>(m_StateKeyHash);
    GfxDevice* device = GetActiveGfxDevice();
    Teolin::ParsedShader* parsed = shader.GetParsedShader();
    Teolin::ShaderPass* pass = nullptr;
    if (subShaderIndex >= 0 && subShaderIndex < static_cast<int>(parsed->subShaders.size()))
    {
        const auto& passes = parsed->subShaders[subShaderIndex]->GetPasses();
        const bool inRange = passIndex >= 0 && passIndex < static_cast<int>(passes.size());
        if (inRange && passes[passIndex]->kind == Teolin::kShaderPassNormal)
            pass = passes[passIndex];
    }
    if (pass == nullptr)
        return shader.ApplyPass(subShaderIndex, passIndex, stateKey, m_PropertySheet);
    // While a display list is being recorded the pass is applied directly, so that no list is
    // played or begun inside another.
    if (device == nullptr || device->IsRecordingDisplayList())
        return pass->ApplyPass(stateKey, m_PropertySheet, &shader);
    const size_t slot = static_cast<size_t>(passIndex);
    // Lists recorded from another form of the shader (new text, another
    // shader standing in for a destroyed one) set state and hand back
    // channels of passes that may have been freed: they all go.
    const uint64_t formChanges = Teolin::ParsedShader::ChangeCount();
    if (m_ListsShader != &shader || m_ListsParsed != parsed || m_ListsFormChanges != formChanges)
    {
        bool anyList = false;
        for (const PassCache& kept : m_PassCaches)
            anyList = anyList || !kept.entries.empty();
        // Without lists nothing is cleared, and the resolved states stay: FindResolvedPass
        // compares shader, parsed form and change count for itself.
        if (anyList)
            ClearPassCaches();
    }
    // A device that refused to record before has the pass's resolved state.
    if (const ResolvedPass* resolved = FindResolvedPass(shader, *pass, *device, slot, subShaderIndex, stateKey))
        return pass->ApplyResolved(*device, resolved->state, m_PropertySheet);
    // Lists kept for this pass are played; a device that records none
    // (nothing kept) applies the pass as it is, without asking the fog mode
    // for a list it will not keep.
    PassCache* cache = slot < m_PassCaches.size() ? &m_PassCaches[slot] : nullptr;
    const bool anyKept = cache != nullptr && !cache->entries.empty();
    const int32_t fogMode = anyKept ? Teolin::SceneFogModeForPasses() : 0;
    if (anyKept)
    {
        for (const PassCacheEntry& entry : cache->entries)
        {
            // All four must match. A pass drawn under two fog modes gets two entries, and
            // switching back finds the first one again.
            if (entry.subShaderIndex == subShaderIndex && entry.stateKey == stateKey &&
                entry.keywords == GlobalShaderKeywordMask && entry.fogMode == fogMode)
            {
                static_cast<GfxDisplayList*>(entry.list)->Call();
                return entry.channels;
            }
        }
    }
    if (!device->BeginRecording())
        return ResolveAndApplyPass(shader, *pass, *device, slot, subShaderIndex, stateKey);
    // Fog mode is part of the entry's key; it is asked for here only if the search above did not
    // already need it.
    const int32_t recordedFogMode = anyKept ? fogMode : Teolin::SceneFogModeForPasses();
    if (cache == nullptr)
    {
        // Growing may move the caches, so the pointer is taken afterwards. Slot 4 makes room for
        // five.
        m_PassCaches.resize(slot + 1);
        cache = &m_PassCaches[slot];
    }
    const ChannelAssigns* channels = pass->ApplyPass(stateKey, m_PropertySheet, &shader);
    GfxDisplayList* list = nullptr;
    // If no list comes out, nothing is kept and the next draw tries to record again. A list that
    // is kept is released by ClearPassCaches.
    if (device->EndRecording(&list) && list != nullptr)
    {
        // One set of values serves all lists, because those of another shader form were cleared
        // above.
        m_ListsShader = &shader;
        m_ListsParsed = parsed;
        m_ListsFormChanges = formChanges;
        PassCacheEntry entry;
        entry.list = list;
        entry.subShaderIndex = subShaderIndex;
        entry.stateKey = stateKey;
        entry.keywords = GlobalShaderKeywordMask;
        entry.fogMode = recordedFogMode;
        entry.channels = channels;
        cache->entries.push_back(entry);
    }
    return channels;
}

const Material::ResolvedPass* Material::FindResolvedPass(const Shader& shader, Teolin::ShaderPass& pass,
                                                         GfxDevice& device, size_t slot, int subShaderIndex,
                                                         int32_t stateKey) const
{
    if (slot >= m_ResolvedPasses.size())
        return nullptr;
    const ResolvedPass& kept = m_ResolvedPasses[slot];
    const Teolin::PropertySheet* global = Teolin::PropertySheet::GetGlobal();
    // A kept state holds only while everything it was resolved from is the same. The pointers
    // catch a sheet that was replaced, the versions one that was changed in place: a state kept at
    // version 7 no longer matches a sheet at version 8.
    const bool holds = kept.pass == &pass && kept.shader == &shader && kept.parsed == shader.GetParsedShader() &&
                       kept.formChanges == Teolin::ParsedShader::ChangeCount() && kept.device == &device &&
                       kept.subShaderIndex == subShaderIndex && kept.stateKey == stateKey &&
                       kept.keywords == GlobalShaderKeywordMask && kept.sheet == m_PropertySheet &&
                       (m_PropertySheet == nullptr || kept.sheetVersion == m_PropertySheet->GetVersion()) &&
                       kept.global == global && (global == nullptr || kept.globalVersion == global->GetVersion());
    return holds ? &kept : nullptr;
}

const ChannelAssigns* Material::ResolveAndApplyPass(Shader& shader, Teolin::ShaderPass& pass, GfxDevice& device,
                                                    size_t slot, int subShaderIndex, int32_t stateKey)
{
    Teolin::ShaderPassState::Resolved resolved;
    pass.state.Resolve(stateKey, m_PropertySheet, &shader, resolved);
    // Resolving may make device objects or stand the error shader in:
    // what is kept is read after it.
    if (resolved.keepable)
    {
        if (m_ResolvedPasses.size() <= slot)
            m_ResolvedPasses.resize(slot + 1);
        // Each slot keeps one state, so another subshader, state key or keyword mask overwrites
        // it, whereas lists gain an entry for each combination.
        ResolvedPass& kept = m_ResolvedPasses[slot];
        const Teolin::PropertySheet* global = Teolin::PropertySheet::GetGlobal();
        kept.pass = &pass;
        kept.shader = &shader;
        kept.parsed = shader.GetParsedShader();
        kept.formChanges = Teolin::ParsedShader::ChangeCount();
        kept.device = &device;
        kept.sheet = m_PropertySheet;
        kept.sheetVersion = m_PropertySheet != nullptr ? m_PropertySheet->GetVersion() : 0;
        kept.global = global;
        kept.globalVersion = global != nullptr ? global->GetVersion() : 0;
        kept.subShaderIndex = subShaderIndex;
        kept.stateKey = stateKey;
        kept.keywords = GlobalShaderKeywordMask;
        kept.state = resolved;
    }
    else if (slot < m_ResolvedPasses.size())
        m_ResolvedPasses[slot] = ResolvedPass();
    // The local state is applied whether or not it was kept. When it cannot be kept, the slot has
    // been emptied, so that no older state is found there.
    return pass.ApplyResolved(device, resolved, m_PropertySheet);
}

const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    Shader* own = nullptr;
    if (!GetShaderForDrawing(own))
        return nullptr;
    // The material's own shader takes the cached route. A real replacement is applied directly
    // below, so it neither uses nor clears the lists kept for the own shader.
    if (shader == nullptr || shader == own)
        return SetPassOfShader(own, passIndex, subShaderIndex);
    KeywordMaskScope keywords(m_ShaderKeywordMask);
    // A replacement shader that went while the sheet was built draws nothing.
    if (m_PropertySheet == nullptr && (!BuildSheetForDrawing(shader) || shader == nullptr))
        return nullptr;
    if (shader->GetParsedShader() == nullptr)
        return nullptr;
    return shader->ApplyPass(subShaderIndex, passIndex, static_cast<int32_t>(m_StateKeyHash), m_PropertySheet);
}

// Casters and collectors differ only in the pass chosen. The pass is applied directly each time,
// with the material's sheet, keywords and state key, and the lists and resolved states are not
// consulted.
const ChannelAssigns* Material::ApplyShadowPass(Shader* shader, int subShaderIndex, bool caster)
{
    KeywordMaskScope keywords(m_ShaderKeywordMask);
    if (m_PropertySheet == nullptr && !BuildSheetForDrawing(shader))
        return nullptr;
    // Reached when there was no shader to begin with or when it went during the sheet build.
    if (shader == nullptr)
        return nullptr;
    Teolin::ShaderPass* pass = caster ? shader->GetShadowCasterPass(subShaderIndex) : shader->GetShadowCollectorPass(subShaderIndex);
    if (pass == nullptr)
        return nullptr;
    return pass->ApplyPass(static_cast<int32_t>(m_StateKeyHash), m_PropertySheet, shader);
}

const ChannelAssigns* Material::SetShadowCasterPass(int subShaderIndex)
{
    return SetShadowCasterPassWithShader(nullptr, subShaderIndex);
}

// A null shader stands for the one this material draws with, which may be the error shader.
const ChannelAssigns* Material::SetShadowCasterPassWithShader(Shader* shader, int subShaderIndex)
{
    if (shader == nullptr && !GetShaderForDrawing(shader))
        return nullptr;
    return ApplyShadowPass(shader, subShaderIndex, true);
}

const ChannelAssigns* Material::SetShadowCollectorPass(int subShaderIndex)
{
    return SetShadowCollectorPassWithShader(nullptr, subShaderIndex);
}

// Picks its shader as the caster version does; the final false selects the collector pass.
const ChannelAssigns* Material::SetShadowCollectorPassWithShader(Shader* shader, int subShaderIndex)
{
    if (shader == nullptr && !GetShaderForDrawing(shader))
        return nullptr;
    return ApplyShadowPass(shader, subShaderIndex, false);
}
