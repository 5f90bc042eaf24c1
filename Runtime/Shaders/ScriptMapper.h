#pragma once
#include <map>
#include <string>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Shaders/Shader.h"

// The global manager that finds shaders by name, and translates the names
// of legacy built-in shaders.
class ScriptMapper : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94)
    ORVEL_OBJECT_TRANSFERS()
public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The manager in its slot, or null while not loaded.
    static ScriptMapper* Get();
    // By name; a legacy name not mapped itself is tried under its new name.
    Shader* FindShader(const char* name) const;
    // The last resolvable shader of that name not hidden with all of the bits
    // of 13; the first found when every later one is.
    Shader* FindInNameMap(const char* name) const;
    // The new name of a legacy built-in shader name (exact match), or null.
    static const char* TranslateLegacyName(const char* name);

    // Maps a shader under a name (a shader already mapped keeps its first name).
    void AddShader(Shader* shader, const std::string& name);
    void RebuildNameMap();

    struct PPtrLess
    {
        bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
    };
    typedef std::map<PPtr<Shader>, std::string, PPtrLess> ObjectToName;
    // The serialized part: "NameToObjectMap" holding "m_ObjectToName".
    struct NameToObjectMap
    {
        static const char* TypeName() { return "NameToObjectMap"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);

        ObjectToName m_ObjectToName;
    };
    const ObjectToName& GetObjectToName() const { return m_Shaders.m_ObjectToName; }

private:
    NameToObjectMap m_Shaders;
    std::multimap<std::string, PPtr<Shader>> m_NameToObject;
};
