#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Strings.h"
#include "Runtime/Durnex/ScriptingManager.h"

class DurnexScript;

// The script manager of the player (manager slot 5, read from the global
// managers file): it opens the script assemblies that the build lists,
// resolves the common script classes and answers class lookups by name.
class DurnexManager : public ScriptingManager
{
    ORVEL_OBJECT_CLASS(DurnexManager, ScriptingManager, 116)
    ORVEL_OBJECT_TRANSFERS()
public:
    typedef std::vector<EngineString> AssemblyNames;

    DurnexManager(MemoryLabel label, ObjectCreationMode mode) : ScriptingManager(label, mode) {}
    ~DurnexManager() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Opens the listed assemblies, lets the script side install its
    // unhandled-exception catcher, resolves the common script classes,
    // rebuilds the class table and hooks script stack traces into the log.
    void AwakeAfterLoad(AwakeMode mode) override;

    // A class of the engine script assembly (the first listed); logs
    // "Durnex Class ... couldn't be found!" unless `optional`.
    ScriptClass GetEngineClass(const char* name, const char* nameSpace = "OrvelEngine", bool optional = false) const;
    // The core library first, then each opened assembly in list order. The
    // assembly name is accepted and not used. Silent.
    ScriptClass FindClassInAssemblies(const char* assemblyName, const char* nameSpace, const char* name) const;
    // -1 when the image is not one of the build's assemblies.
    int32_t IndexOfAssemblyImage(ScriptImage image) const;
    // Null outside the list.
    ScriptImage AssemblyImageAt(int32_t index) const;

    // The build's script assets (ordered by instance id). The two lookups
    // walk the set in that order and drop, on the way, every entry whose
    // script no longer loads. Null for a null class or name, or none.
    void AddScript(const DurnexScript& script);
    DurnexScript* FindScriptForClass(ScriptClass klass);
    DurnexScript* FindScriptByClassName(const char* className);

    AssemblyNames& GetAssemblyNames() { return m_AssemblyNames; }
    const AssemblyNames& GetAssemblyNames() const { return m_AssemblyNames; }
    const std::vector<ScriptImage>& GetAssemblyImages() const { return m_AssemblyImages; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    AssemblyNames m_AssemblyNames;
    // One per name, filled when the manager wakes; null where the name is
    // empty or names no compiled-in image. Not serialized.
    std::vector<ScriptImage> m_AssemblyImages;
    // Set once waking installs the log hook: only then is it this manager's
    // to remove (one made just to be written must leave the log alone).
    bool m_HookedLog = false;
};

// Manager slot 5; null before it is loaded.
DurnexManager* DurnexManagerInstance();

// The manager's lookups; null (and the required form's message) when the
// manager is not loaded yet.
ScriptClass GetEngineClass(const char* name, bool optional = false);
ScriptClass GetEngineClass(const char* name, const char* nameSpace, bool optional);
ScriptClass FindScriptClass(const char* assemblyName, const char* nameSpace, const char* name);
