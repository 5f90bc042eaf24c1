/*
 * Turns a shader's script text into a parsed form and hands out its passes, subshaders and linked
 * shaders. A shader either owns its form or borrows the shared error form, and m_UsesErrorForm
 * tells which. Parse builds the form and PostParse completes it; after AfterRead or
 * UnloadAllParsed this can wait until EnsureParsed. Resolving a link parses the linked shader in
 * turn, so parsing is recursive. Loading and logging can run handlers that destroy shaders, so the
 * code holds life checks or ids across such calls and touches no member once a check fails.
 */
#include "Runtime/Shaders/Shader.h"
#include <algorithm>
#include <cstdio>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderBuilder.h"

namespace
{
const char kErrorShaderName[] = "Internal-ErrorShader.shader";
const char kClearShaderName[] = "Internal-Clear.shader";

// Main thread only. Ids, not pointers: the shaders may be destroyed before
// teardown forgets them.
Shader::BuiltinResourceFinder s_BuiltinResourceFinder = nullptr;
// Set once a lookup has been tried, even if it found nothing, so a missing shader is not searched
// for on every call. ForgetErrorShader resets it.
bool s_ErrorShaderLookedUp = false;
InstanceID s_ErrorShaderId = 0;
bool s_ClearShaderLookedUp = false;
InstanceID s_ClearShaderId = 0;
// The error shader's runtime form, shared by every failed shader; freed at teardown.
Teolin::ParsedShader* s_ErrorParsed = nullptr;
std::vector<InstanceID> s_FailedShaderQueue;

// Both parts go through "%s", so a percent sign in a shader name is printed and not read as a
// format.
void PrintShaderMessage(const char* prefix, const std::string& message)
{
    ConsolePrint("%s", prefix);
    ConsolePrint("%s", message.c_str());
}

// The shader being built: parsing a linked one may run a log handler that
// destroys it before the build ends.
struct BuildLinkContext
{
    Shader* self;
    ObjectLifeCheck life;
};

// A linked shader is parsed while the link is resolved, and resolves its own
// links meanwhile: a chain in data far longer than any real one would run
// out of stack, so it is not followed past this depth.
constexpr int kMaxLinkDepth = 64;
// Counts the links being followed on this thread. The outermost link starts at 0 and 64 may nest;
// the next one sees 64 and is refused.
thread_local int t_LinkDepth = 0;

// Lowers the count on every way out of the scope. Copying is deleted because a copy would lower it
// a second time without having raised it.
struct LinkDepthScope
{
    LinkDepthScope() { ++t_LinkDepth; }
    ~LinkDepthScope() { --t_LinkDepth; }
    LinkDepthScope(const LinkDepthScope&) = delete;
    LinkDepthScope& operator=(const LinkDepthScope&) = delete;
};

const Teolin::ParsedShader* FindLinkedForBuild(const std::string& name, void* context)
{
    const BuildLinkContext& link = *static_cast<const BuildLinkContext*>(context);
    // Must come before any use of link.self, which dangles once an earlier link's parsing has
    // destroyed the shader being built.
    if (!link.life.IsAlive())
        return nullptr;
    if (t_LinkDepth >= kMaxLinkDepth)
    {
        // A log handler may destroy the shader: the caller checks its life.
        ErrorString("Shader '" + CurrentShaderName() + "': its fallback and link chain is deeper than " +
                    std::to_string(kMaxLinkDepth) + " shaders; '" + name + "' is not followed.");
        return nullptr;
    }
    const LinkDepthScope depth;
    Shader* found = Shader::FindShaderForLink(name, link.self->GetDependencies(), link.self->IsBaked(), &link.life);
    return found != nullptr ? found->GetParsedShader() : nullptr;
}

// Without a device the null renderer is used, so text can still be parsed.
int ActiveRenderer()
{
    GfxDevice* device = GetActiveGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}
} // namespace

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Shader, &ProduceObject<Shader>, false)

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode)
{
    Teolin::PropertySheet::InitGlobals();
    // Until it is parsed the shader borrows the shared form, which is null if the error shader has
    // not been looked up yet.
    m_Parsed = s_ErrorParsed;
    if (mode != kCreateObjectFromNonMainThread)
        PostParse();
}

Shader::~Shader()
{
    DestroyOwnParsed();
    if (GetInstanceID() == s_ErrorShaderId && s_ErrorShaderId != 0)
    {
        // The shared form outlives its shader until teardown, but its device
        // objects go with the shader, while the device is still there.
        if (s_ErrorParsed != nullptr)
            s_ErrorParsed->ReleaseDeviceResources();
        // Zero means no error shader. The looked-up flag stays set, so GetErrorShader does not
        // search again until ForgetErrorShader has run.
        s_ErrorShaderId = 0;
    }
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    // Writes a local true and leaves the member as it is. Whoever reads the data back then has
    // m_ShaderIsBaked set, which makes Parse keep the dependency list instead of clearing it.
    if constexpr (TransferFunction::kIsWriting)
    {
        // What is written is always baked: its links are in the list.
        bool baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
    }
    else
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(Shader);

// Deletes the form only when this shader owns it, then leaves the state of owning nothing, so a
// second call does no harm. The shadow passes point into the form and have to be dropped with it.
void Shader::DestroyOwnParsed()
{
    if (!m_UsesErrorForm)
        delete m_Parsed;
    m_Parsed = nullptr;
    m_UsesErrorForm = true;
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
}

// The shader's own form has to go first, since the assignment would lose the last pointer to it.
// The shadow passes stay null until PostParse looks them up.
void Shader::UseErrorForm()
{
    DestroyOwnParsed();
    m_Parsed = s_ErrorParsed;
}

bool Shader::ReleaseResourcesBeforeDelete()
{
    // A borrowed form is left alone, because other shaders may still be drawing with its device
    // objects.
    if (!m_UsesErrorForm && m_Parsed != nullptr)
        m_Parsed->ReleaseDeviceResources();
    return true;
}

void Shader::AwakeAfterLoad(AwakeMode mode)
{
    TextAsset::AwakeAfterLoad(mode);
    if (Parse(m_Script.c_str(), m_Script.size()))
        PostParse();
}

// Postpones parsing: the borrowed form is dropped and the shader marked, and EnsureParsed does the
// work on first use. A shader that owns a form keeps it and is not marked.
void Shader::AfterRead()
{
    if (m_UsesErrorForm)
    {
        m_Parsed = nullptr;
        m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
        m_WaitingToBeParsed = true;
    }
}

// Returns whether the new text gave a form of its own. False means either that it fell back to the
// error form or that the shader was destroyed while parsing, so a caller that goes on using it
// needs its own life check.
bool Shader::SetScriptText(const EngineString& text)
{
    TextAsset::SetScriptText(text);
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    if (!Parse(m_Script.c_str(), m_Script.size()))
        return false;
    // Read first: a log handler may destroy this shader in PostParse.
    const bool supported = IsSupported();
    PostParse();
    return supported;
}

// Returns false only when this shader was destroyed meanwhile; the caller must then touch no
// member. Text that does not build is not a false: the shader takes the error form and the result
// is true.
bool Shader::Parse(const char* text, size_t length)
{
    // Cleared before any link is followed, which ends cycles. If A falls back to B and B to A, the
    // inner EnsureParsed on A finds the flag clear and returns at once.
    m_WaitingToBeParsed = false;
    DestroyOwnParsed();
    // An unbaked shader collects this list anew from the links met while parsing. For a baked one
    // the list is what links are searched in, so clearing it would leave them unresolved.
    if (!m_ShaderIsBaked)
        m_Dependencies.clear();

    ShaderErrors errors;
    Teolin::ParserShader* tree = nullptr;
    // Linked shaders are parsed meanwhile, and their messages may run a
    // log handler that destroys this one.
    BuildLinkContext linkContext{this, ObjectLifeCheck(*this)};
    const ObjectLifeCheck& life = linkContext.life;
    Teolin::ShaderLinkResolver links{&FindLinkedForBuild, &linkContext};
    Teolin::ParsedShader* built = Teolin::ParseAndBuildShader(text, length, links, &tree, errors, ActiveRenderer());
    // Freed ahead of the life check so that both paths release it.
    delete tree;
    if (!life.IsAlive())
    {
        // No shader has taken this form yet, so it is deleted here. Only locals may be used from
        // here on.
        delete built;
        return false;
    }
    m_ParsedName = CurrentShaderName();

    // Only a form already known: parsing does not start the built-in lookup.
    if (built != nullptr && !GetGraphicsCaps().hasFixedFunction && s_ErrorParsed != nullptr &&
        !built->subShaders.empty())
    {
        // A negative active index, meaning none was chosen, is taken as 0; the emptiness test
        // above makes that index valid.
        Teolin::SubShader& active = *built->subShaders[std::max(0, built->activeSubShader)];
        const Teolin::ParsedShader& errorForm = *s_ErrorParsed;
        if (active.needsDefaultPass && !errorForm.subShaders.empty())
        {
            const Teolin::SubShader& errorActive = *errorForm.subShaders[std::max(0, errorForm.activeSubShader)];
            if (!errorActive.GetPasses().empty())
            {
                PrintShaderMessage("WARNING: Shader ", "Unsupported: '" + m_ParsedName + "' - Inserting default pass.\n");
                active.InsertPassFirst(errorActive.GetPasses()[0]);
            }
        }
    }
    if (built == nullptr)
    {
        PrintShaderMessage("WARNING: Shader ", "Unsupported: '" + m_ParsedName + "' - Setting to default shader.\n");
        UseErrorForm();
        return true;
    }
    if (built->subShaders.empty())
    {
        PrintShaderMessage("ERROR: Shader ", m_ParsedName + " - Has No SubShaders - Setting to default shader.\n");
        // Put together while the members can still be read. Longer text is cut to 254 characters
        // and the terminator.
        char message[255];
        std::snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", ClassNameOfScript().c_str());
        delete built;
        UseErrorForm();
        // Last: a log handler may destroy this shader.
        ErrorStringObject(message, GetInstanceID());
        return life.IsAlive();
    }
    m_Parsed = built;
    m_UsesErrorForm = false;
    return true;
}

// Finishes the form Parse has set and finds its shadow passes. Returns false only if a log handler
// destroyed this shader; without a form there is nothing to do and the result is true.
bool Shader::PostParse()
{
    if (m_Parsed == nullptr)
    {
        m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
        return true;
    }
    // The shared error form is completed by its own shader.
    std::vector<std::string> errors;
    if (!m_UsesErrorForm)
        m_Parsed->PostLoad(errors);
    m_ShadowCasterPass = m_Parsed->FindPassByLightMode(Teolin::kLightModeShadowCaster);
    m_ShadowCollectorPass = m_Parsed->FindPassByLightMode(Teolin::kLightModeShadowCollector);
    if (errors.empty())
        return true;
    // Logged last: a log handler may destroy this shader and its form.
    const ObjectLifeCheck life(*this);
    // Uses only the local list, so the remaining messages are still logged if the first one
    // destroys the shader.
    for (const std::string& message : errors)
        ErrorString(message);
    return life.IsAlive();
}

void Shader::EnsureParsed()
{
    if (!m_WaitingToBeParsed)
        return;
    // Parsing overwrites the current shader name, and this may run in the middle of another
    // shader's parse, which still needs its own. Putting it back touches no member, so it works
    // even after this shader has been destroyed.
    const std::string current = CurrentShaderName();
    if (Parse(m_Script.c_str(), m_Script.size()))
        PostParse();
    CurrentShaderName() = current;
}

// False while the shader has no form or borrows the shared one. That includes the error shader
// itself once GetErrorShader has taken over its form.
bool Shader::IsSupported() const
{
    return !m_UsesErrorForm || (m_Parsed != nullptr && m_Parsed != s_ErrorParsed);
}

// The caller owns the new sheet. It starts as a copy of the form's defaults, or empty when there
// are none.
Teolin::PropertySheet* Shader::CreatePropertySheet() const
{
    if (m_Parsed == nullptr || m_Parsed->defaultSheet == nullptr)
        return new Teolin::PropertySheet();
    return new Teolin::PropertySheet(*m_Parsed->defaultSheet);
}

const ChannelAssigns* Shader::ApplyPass(int subShaderIndex, int passIndex, int32_t stateKey,
                                        const Teolin::PropertySheet* sheet)
{
    if (m_Parsed == nullptr || subShaderIndex < 0 || subShaderIndex >= static_cast<int>(m_Parsed->subShaders.size()))
        return nullptr;
    // Callers count passes in the active subshader but may name another
    // (script SetPass always names the first): a pass it lacks draws nothing.
    const std::vector<Teolin::ShaderPass*>& passes = m_Parsed->subShaders[subShaderIndex]->GetPasses();
    // With two passes, index 2 returns null and nothing is applied.
    if (passIndex < 0 || passIndex >= static_cast<int>(passes.size()))
        return nullptr;
    return passes[passIndex]->ApplyPass(stateKey, sheet, this);
}

Teolin::ShaderPass* Shader::GetShadowCasterPass(int subShaderIndex) const
{
    if (m_Parsed == nullptr || subShaderIndex < 0 || subShaderIndex >= static_cast<int>(m_Parsed->subShaders.size()))
        return nullptr;
    const Teolin::SubShader& sub = *m_Parsed->subShaders[subShaderIndex];
    if (!sub.castsShadows)
        return nullptr;
    // The subshader's own pass comes first; a negative index falls back to the one PostParse found
    // for the whole shader. A subshader that casts no shadows has already returned and never gets
    // that fallback.
    return sub.shadowCasterPass >= 0 ? sub.GetPasses()[sub.shadowCasterPass] : m_ShadowCasterPass;
}

Teolin::ShaderPass* Shader::GetShadowCollectorPass(int subShaderIndex) const
{
    if (m_Parsed == nullptr || subShaderIndex < 0 || subShaderIndex >= static_cast<int>(m_Parsed->subShaders.size()))
        return nullptr;
    const Teolin::SubShader& sub = *m_Parsed->subShaders[subShaderIndex];
    return sub.shadowCollectorPass >= 0 ? sub.GetPasses()[sub.shadowCollectorPass] : m_ShadowCollectorPass;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_Parsed != nullptr ? m_Parsed->activeSubShader : 0;
}

// The first matching subshader wins; -1 means that none matches or there is no form yet.
int Shader::FindSubShaderWithTag(int32_t tagName, int32_t tagValue) const
{
    if (m_Parsed == nullptr)
        return -1;
    for (size_t i = 0; i < m_Parsed->subShaders.size(); ++i)
    {
        if (m_Parsed->subShaders[i]->GetTag(tagName) == tagValue)
            return static_cast<int>(i);
    }
    return -1;
}

Shader* Shader::GetDependency(const std::string& dependencyName)
{
    if (m_Parsed == nullptr)
        return nullptr;
    const char* shaderName = m_Parsed->FindDependency(dependencyName);
    if (shaderName == nullptr || shaderName[0] == '\0')
        return nullptr;
    const ObjectLifeCheck life(*this);
    // The name is copied into a temporary string that lasts for the whole call, so it survives
    // this shader and its form being destroyed. The life check tells the callee when
    // m_Dependencies may no longer be touched.
    return FindShaderForLink(shaderName, m_Dependencies, m_ShaderIsBaked, &life);
}

// A baked shader finds links by parsed name in its own list; an unbaked one asks the ScriptMapper
// and records the answer in that list. Returns null if the found shader or the owner of the list
// dies on the way. A null listOwner means the caller guarantees that the list stays alive.
Shader* Shader::FindShaderForLink(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked,
                                  const ObjectLifeCheck* listOwner)
{
    const std::string current = CurrentShaderName();
    Shader* found = nullptr;
    if (baked)
    {
        const char* translated = ScriptMapper::TranslateLegacyName(name.c_str());
        // Copies: parsing a candidate may not touch this list, but be safe.
        const std::vector<PPtr<Shader>> candidates = dependencies;
        for (const PPtr<Shader>& entry : candidates)
        {
            Shader* candidate = entry.Get();
            if (candidate == nullptr)
                continue;
            // Parsing it may run a log handler that destroys it.
            const ObjectLifeCheck life(*candidate);
            // The name compared below is set by Parse, so a candidate still waiting has to be
            // parsed before it can match.
            candidate->EnsureParsed();
            if (!life.IsAlive())
                continue;
            // The old and the new name count equally, so the earliest entry matching either wins:
            // a link to " Glossy" accepts a candidate named "Specular".
            if (candidate->m_ParsedName == name || (translated != nullptr && candidate->m_ParsedName == translated))
            {
                found = candidate;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = ScriptMapper::Get())
        found = mapper->FindShader(name.c_str());
    CurrentShaderName() = current;
    if (found == nullptr)
        return nullptr;
    const ObjectLifeCheck life(*found);
    found->EnsureParsed();
    CurrentShaderName() = current;
    // Tested before the list is touched again, since the list is a member of its owner and goes
    // with it.
    if (!life.IsAlive() || (listOwner != nullptr && !listOwner->IsAlive()))
        return nullptr;
    if (!baked)
    {
        const PPtr<Shader> link(found);
        // Compared by instance id, so a shader linked several times is listed once.
        if (std::find_if(dependencies.begin(), dependencies.end(),
                         [&](const PPtr<Shader>& p) { return p.GetInstanceID() == link.GetInstanceID(); }) ==
            dependencies.end())
            dependencies.push_back(link);
    }
    return found;
}

Shader* Shader::Find(const std::string& name)
{
    ScriptMapper* mapper = ScriptMapper::Get();
    Shader* found = mapper != nullptr ? mapper->FindShader(name.c_str()) : nullptr;
    if (found == nullptr)
        return nullptr;
    const ObjectLifeCheck life(*found);
    found->EnsureParsed();
    return life.IsAlive() ? found : nullptr;
}

void Shader::SetBuiltinResourceFinder(BuiltinResourceFinder finder)
{
    s_BuiltinResourceFinder = finder;
}

Object* Shader::FindBuiltinResource(ClassID classId, const char* name)
{
    return s_BuiltinResourceFinder != nullptr ? s_BuiltinResourceFinder(classId, name) : nullptr;
}

Shader* Shader::GetErrorShader()
{
    // Without a finder the flag stays clear, so a call made after one is installed still does the
    // lookup.
    if (!s_ErrorShaderLookedUp && s_BuiltinResourceFinder != nullptr)
    {
        // Set before the finder runs, so a call reached from inside that lookup does not start
        // another.
        s_ErrorShaderLookedUp = true;
        Object* found = s_BuiltinResourceFinder(kClassID, kErrorShaderName);
        s_ErrorShaderId = found != nullptr ? found->GetInstanceID() : 0;
        Shader* shader = dynamic_cast<Shader*>(found);
        if (shader != nullptr && shader->m_Parsed != nullptr)
        {
            // Its own form becomes the shared one: from now on the module keeps it.
            if (!shader->m_UsesErrorForm)
            {
                delete s_ErrorParsed;
                s_ErrorParsed = shader->m_Parsed;
                // Moves ownership: the shader goes on using the form, but its destructor and later
                // parses no longer delete it.
                shader->m_UsesErrorForm = true;
            }
        }
    }
    // An id kept from an earlier engine run of the process may name another
    // class by now: only a shader answers.
    return dynamic_cast<Shader*>(FindLiveObject(s_ErrorShaderId));
}

Shader* Shader::GetClearShader()
{
    if (!s_ClearShaderLookedUp && s_BuiltinResourceFinder != nullptr)
    {
        s_ClearShaderLookedUp = true;
        Object* found = s_BuiltinResourceFinder(kClassID, kClearShaderName);
        s_ClearShaderId = found != nullptr ? found->GetInstanceID() : 0;
    }
    return dynamic_cast<Shader*>(FindLiveObject(s_ClearShaderId));
}

// The result is not remembered, so each call asks the finder again.
Shader* Shader::FindBuiltinShader(const char* fileName)
{
    if (s_BuiltinResourceFinder == nullptr || fileName == nullptr)
        return nullptr;
    Shader* shader = dynamic_cast<Shader*>(s_BuiltinResourceFinder(kClassID, fileName));
    if (shader == nullptr)
        return nullptr;
    const ObjectLifeCheck life(*shader);
    shader->EnsureParsed();
    return life.IsAlive() ? shader : nullptr;
}

// Shaders that borrow the error form keep their pointers to it, so this has to come after their
// last use of it. Destroying them later is fine, as a borrowed form is not followed then.
void Shader::ForgetErrorShader()
{
    s_ErrorShaderLookedUp = false;
    s_ErrorShaderId = 0;
    s_ClearShaderLookedUp = false;
    s_ClearShaderId = 0;
    delete s_ErrorParsed;
    s_ErrorParsed = nullptr;
    s_FailedShaderQueue.clear();
    s_FailedShaderQueue.shrink_to_fit();
}

// Changes nothing in the shader yet; it keeps its form until ReplaceFailedShaders runs.
void Shader::QueueForErrorShader(Shader* shader)
{
    s_FailedShaderQueue.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::ReplaceFailedShaders()
{
    if (s_FailedShaderQueue.empty())
        return;
    for (InstanceID id : s_FailedShaderQueue)
    {
        Shader* shader = dynamic_cast<Shader*>(FindLiveObject(id));
        // Also covers a shader queued twice: the first pass has set the flag, so the second skips
        // it.
        if (shader == nullptr || shader->m_UsesErrorForm)
            continue;
        shader->UseErrorForm();
    }
    s_FailedShaderQueue.clear();
    s_FailedShaderQueue.shrink_to_fit();
    // The forms just deleted took their passes with them, so what materials cached from those
    // passes must not be used again.
    ClearAllMaterialPassCaches();
}

// outIds receives every shader found, including those on the error form. Only those that own a
// form lose it and are marked as waiting.
void Shader::UnloadAllParsed(std::vector<InstanceID>& outIds)
{
    outIds.clear();
    FindAllObjectIdsOfClass(kClassID, &outIds, false);
    for (InstanceID id : outIds)
    {
        Shader* shader = dynamic_cast<Shader*>(FindLiveObject(id));
        if (shader == nullptr || shader->m_UsesErrorForm)
            continue;
        shader->DestroyOwnParsed();
        shader->m_WaitingToBeParsed = true;
    }
    ClearAllMaterialPassCaches();
}

void Shader::ReparseAll(const std::vector<InstanceID>& ids)
{
    for (InstanceID id : ids)
    {
        Shader* shader = dynamic_cast<Shader*>(FindLiveObject(id));
        // Parsing the error shader again would give it a form of its own, apart from the one the
        // failed shaders share.
        if (shader == nullptr || (id == s_ErrorShaderId && s_ErrorShaderId != 0))
            continue;
        // Calls Parse directly because shaders on the error form may not be marked as waiting, and
        // EnsureParsed would pass them over. This gives them another try.
        if (shader->Parse(shader->m_Script.c_str(), shader->m_Script.size()))
            shader->PostParse();
    }
    ClearAllMaterialPassCaches();
    // The new passes make their state objects for every material's values.
    // By id: a material's shader may be read again from its file meanwhile,
    // and a log handler run by that may destroy materials still to come.
    std::vector<InstanceID> materialIds;
    FindAllObjectIdsOfClass(Material::kClassID, &materialIds, false);
    for (InstanceID materialId : materialIds)
    {
        if (Material* material = dynamic_cast<Material*>(FindLiveObject(materialId)))
            material->UpdatePassStateHashes();
    }
}

// The list passes between the two halves as ids, so a shader destroyed on the way is skipped.
void Shader::ReloadAll()
{
    std::vector<InstanceID> ids;
    UnloadAllParsed(ids);
    ReparseAll(ids);
}

// Holds plain pointers throughout the loop, so nothing called in it may destroy a material.
void ClearAllMaterialPassCaches()
{
    std::vector<Object*> materials;
    FindAllObjectsOfClass(Material::kClassID, &materials, false);
    for (Object* object : materials)
    {
        if (Material* material = dynamic_cast<Material*>(object))
            material->MarkPassCachesStale();
    }
}
