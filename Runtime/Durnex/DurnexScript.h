#pragma once
#include <cstdint>
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TextAsset.h"

class DurnexScriptCache;

// A script asset: names one script class (name, namespace, assembly) and
// the execution order of its behaviours, and holds the class's shared
// method cache once it has been resolved.
class DurnexScript : public TextAsset
{
    ORVEL_OBJECT_CLASS(DurnexScript, TextAsset, 115)
    ORVEL_OBJECT_TRANSFERS()
public:
    DurnexScript(MemoryLabel label, ObjectCreationMode mode);
    ~DurnexScript() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Resolves the class unless the mode has bit value 2.
    void AwakeAfterLoad(AwakeMode mode) override;
    void AfterRead() override;
    bool QueryAssetTrait() const override { return true; }
    const EngineString& ClassNameOfScript() override { return m_ClassName; }

    // Sets the text, the three names and the editor flag, clears the
    // properties hash and enters the script in the DurnexManager's set.
    void Init(const EngineString& text, const EngineString& className, const EngineString& nameSpace,
              const EngineString& assemblyName, bool isEditorScript);
    // Init with empty text from a class: its name, namespace and assembly
    // name + ".dll".
    void InitFromClass(ScriptClass klass);

    // Releases the current cache and takes the one of `klass`.
    void SetScriptClass(ScriptClass klass);
    // Looks the class up by assembly, namespace and name, then SetScriptClass.
    void ResolveScriptClass();

    // Null without a cache.
    ScriptClass GetScriptClass() const;
    // -1 without a cache.
    int32_t GetScriptType() const;
    DurnexScriptCache* GetScriptCache() const { return m_Cache; }
    // "Namespace.Name", or the name alone at top level.
    EngineString GetFullClassName() const;

    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }
    const EngineString& GetClassName() const { return m_ClassName; }
    const EngineString& GetNamespace() const { return m_Namespace; }
    const EngineString& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    // After NamedObject's m_Name: m_ExecutionOrder, m_PropertiesHash, the
    // three names (each aligned to 4), then m_IsEditorScript (one byte).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ReleaseCache();

    int32_t m_ExecutionOrder;
    uint32_t m_PropertiesHash;
    DurnexScriptCache* m_Cache;
    EngineString m_ClassName;
    EngineString m_Namespace;
    EngineString m_AssemblyName;
    bool m_IsEditorScript;
};

// A script asset made at run time for a class that has none yet: new id,
// defaults, InitFromClass, then woken in mode 4 (which resolves the class).
DurnexScript* CreateDurnexScriptForClass(ScriptClass klass);
