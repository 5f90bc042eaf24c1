#include "Runtime/Durnex/DurnexScript.h"
#include <strings.h>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr int32_t kDurnexScriptLayoutVersion = 4;
constexpr FieldMetaFlags kDurnexScriptFieldMetaFlags = 0x10;
constexpr FieldMetaFlags kEditorScriptMetaFlags = 1;

const char* NullWhenEmpty(const EngineString& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// The runtime names a class's assembly by its image file ("Game.dll"); a
// bare assembly name gets the extension, a file name keeps the one it has.
EngineString AssemblyFileNameOfClass(ScriptClass klass)
{
    const char* assembly = ScriptClassAssemblyName(klass);
    const std::string name = assembly != nullptr ? assembly : "";
    if (name.empty() || strcasecmp(PathExtension(name).c_str(), "dll") == 0)
        return EngineString(name);
    return EngineString(AddPathExtension(name, "dll"));
}
} // namespace

DurnexScript::DurnexScript(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_PropertiesHash(0), m_Cache(nullptr), m_IsEditorScript(false)
{
}

DurnexScript::~DurnexScript()
{
    ReleaseCache();
}

void DurnexScript::ReleaseCache()
{
    DurnexScriptCache* cache = m_Cache;
    m_Cache = nullptr;
    DurnexScriptCache::Release(cache);
}

void DurnexScript::AwakeAfterLoad(AwakeMode mode)
{
    TextAsset::AwakeAfterLoad(mode);
    if ((mode & kAwakeLoadedThreaded) == 0)
        ResolveScriptClass();
}

void DurnexScript::AfterRead()
{
    ResolveScriptClass();
}

void DurnexScript::Init(const EngineString& text, const EngineString& className, const EngineString& nameSpace,
                        const EngineString& assemblyName, bool isEditorScript)
{
    SetScriptText(text);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = 0;
    if (DurnexManager* manager = DurnexManagerInstance())
        manager->AddScript(*this);
}

void DurnexScript::InitFromClass(ScriptClass klass)
{
    const char* name = ScriptClassName(klass);
    const char* nameSpace = ScriptClassNamespace(klass);
    Init(EngineString(), EngineString(name != nullptr ? name : ""), EngineString(nameSpace != nullptr ? nameSpace : ""),
         AssemblyFileNameOfClass(klass), false);
}

void DurnexScript::SetScriptClass(ScriptClass klass)
{
    // The new cache is taken before the old one goes, so that setting the
    // class a script already has keeps its cache instead of rebuilding it
    // (and repeating the build's messages).
    DurnexScriptCache* previous = m_Cache;
    m_Cache = DurnexScriptCache::FindOrBuild(klass, this);
    DurnexScriptCache::Retain(m_Cache);
    DurnexScriptCache::Release(previous);
}

void DurnexScript::ResolveScriptClass()
{
    SetScriptClass(FindScriptClass(NullWhenEmpty(m_AssemblyName), NullWhenEmpty(m_Namespace), NullWhenEmpty(m_ClassName)));
}

ScriptClass DurnexScript::GetScriptClass() const
{
    return m_Cache != nullptr ? m_Cache->GetClass() : nullptr;
}

int32_t DurnexScript::GetScriptType() const
{
    return m_Cache != nullptr ? m_Cache->GetScriptType() : static_cast<int32_t>(kScriptTypeUndecided);
}

EngineString DurnexScript::GetFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    EngineString fullName = m_Namespace;
    fullName += '.';
    fullName.append(m_ClassName.c_str(), m_ClassName.size());
    return fullName;
}

// The text and path of TextAsset are not part of a script's serialized form:
// NamedObject's fields are followed directly by the script's own.
template<class TransferFunction>
void DurnexScript::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetLayoutVersion(kDurnexScriptLayoutVersion);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kDurnexScriptFieldMetaFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kDurnexScriptFieldMetaFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kDurnexScriptFieldMetaFlags);
    transfer.Transfer(m_Namespace, "m_Namespace", kDurnexScriptFieldMetaFlags);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kDurnexScriptFieldMetaFlags);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kEditorScriptMetaFlags);
}
ORVEL_INSTANTIATE_TRANSFER(DurnexScript);

DurnexScript* CreateDurnexScriptForClass(ScriptClass klass)
{
    auto* script = static_cast<DurnexScript*>(
        CreateObjectOfClass(DurnexScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (script == nullptr)
    {
        const char* name = ScriptClassName(klass);
        ErrorString(FormatString("No script asset could be made for the script class '%s'", name != nullptr ? name : ""));
        return nullptr;
    }
    script->ResetToDefaults();
    script->InitFromClass(klass);
    script->AwakeAfterLoad(kAwakeInstantiated);
    return script;
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(DurnexScript, &ProduceObject<DurnexScript>, false)
