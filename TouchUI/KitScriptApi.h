#pragma once
// What several of the kit's script API adapters (the ScriptApi*.cpp files of
// its folders) and its script components use alike, declared once: engine
// objects as script arguments and whether they live, the run mode, the
// engine's log, the Type of a class of the kit's own image, and names
// handed to the engine every frame made once per runtime start.
// Every engine call goes through the script API's classes.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/TouchUIScriptImage.h"

namespace KitScriptApi
{
// An engine object (or a kit component) as the object argument of a script call.
template<class T>
System::Object* AsObject(T* object)
{
    return reinterpret_cast<System::Object*>(const_cast<std::remove_const_t<T>*>(object));
}

// Engine object equality with null: false for null and for a destroyed
// object (whose script object lives on while something refers to it).
template<class T>
bool IsLive(T* object)
{
    return object != nullptr &&
           OrvelEngine::Object::op_Implicit(Durnex::Ref<OrvelEngine::Object>(reinterpret_cast<OrvelEngine::Object*>(AsObject(object))));
}

// Whether the game plays, and whether the authoring tools run it. The
// engine's player always plays and never inside the tools, so the kit's
// authoring paths (a placement's edit snapshot) are the one case here a
// test on the real engine cannot reach: such a test states the mode, and
// null gives the engine's answer back.
struct RunMode
{
    bool playing;
    bool editor;
};
inline const RunMode*& StatedRunMode()
{
    static const RunMode* s_Stated = nullptr;
    return s_Stated;
}
inline bool IsPlaying()
{
    return StatedRunMode() != nullptr ? StatedRunMode()->playing : OrvelEngine::Application::get_isPlaying();
}
inline bool IsEditor()
{
    return StatedRunMode() != nullptr ? StatedRunMode()->editor : OrvelEngine::Application::get_isEditor();
}

// A script string as UTF-8; null reads as empty.
inline std::string Utf8(const Durnex::Ref<System::String>& text)
{
    return text.Get() != nullptr ? Durnex::StringToUtf8(text) : std::string();
}

inline void LogError(const std::string& text)
{
    OrvelEngine::Debug::WriteError(Durnex::Ref<System::Object>(Durnex::NewString(text.c_str()).Get()));
}
inline void LogWarning(const std::string& text)
{
    OrvelEngine::Debug::WriteWarning(Durnex::Ref<System::Object>(Durnex::NewString(text.c_str()).Get()));
}

// The Type of a class of the kit's image, or null when it has no such class.
inline Durnex::Ref<System::Type> KitType(const char* name)
{
    Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage(kTouchUIImageName), "", name);
    return Durnex::Ref<System::Type>(klass != nullptr ? Durnex::ClassTypeObject(klass) : nullptr);
}

// A short text kept in place, for the caches below: a static cache holds
// no heap block, which would outlive the engine's allocators.
class ShortText
{
public:
    static constexpr size_t kCapacity = 63;
    bool Holds(const char* text) const { return m_Kept && std::strcmp(m_Text, text) == 0; }
    // False (and nothing kept) for a text longer than the capacity.
    bool Keep(const char* text)
    {
        const size_t length = std::strlen(text);
        m_Kept = length <= kCapacity;
        if (m_Kept)
            std::memcpy(m_Text, text, length + 1);
        return m_Kept;
    }

private:
    char m_Text[kCapacity + 1] = {};
    bool m_Kept = false;
};

// A script string of a text that is passed to the engine again and again
// (an axis or button name): made on first use and whenever the text or the
// runtime's start changes, held by a handle so the collector keeps it. A
// text longer than ShortText's capacity is made anew on every call.
class CachedScriptString
{
public:
    Durnex::Ref<System::String> Get(const char* text)
    {
        const uint32_t start = Durnex::StartCount();
        System::Object* held = m_Start == start && m_Handle != 0 ? Durnex::HandleTarget(m_Handle) : nullptr;
        if (held != nullptr && m_Text.Holds(text))
            return Durnex::Ref<System::String>(reinterpret_cast<System::String*>(held));
        // A handle of an earlier start went with that start's runtime.
        if (held != nullptr)
            Durnex::FreeHandle(m_Handle);
        m_Handle = 0;
        Durnex::Ref<System::String> made = Durnex::NewString(text);
        if (m_Text.Keep(text))
        {
            m_Handle = Durnex::NewHandle(reinterpret_cast<System::Object*>(made.Get()));
            m_Start = start;
        }
        return made;
    }

private:
    ShortText m_Text;
    Durnex::GCHandle m_Handle = 0;
    uint32_t m_Start = 0;
};

// The Type of a class of the kit's image, looked up once per runtime start.
class CachedKitType
{
public:
    explicit constexpr CachedKitType(const char* name) : m_Name(name) {}
    Durnex::Ref<System::Type> Get()
    {
        const uint32_t start = Durnex::StartCount();
        if (m_Type == nullptr || m_Start != start)
        {
            // Type objects belong to their class: they live as long as the runtime.
            m_Type = KitType(m_Name).Get();
            m_Start = start;
        }
        return Durnex::Ref<System::Type>(m_Type);
    }

private:
    const char* m_Name;
    System::Type* m_Type = nullptr;
    uint32_t m_Start = 0;
};

// A shader property's id, asked of the engine when the name or the
// runtime's start changes.
class CachedPropertyId
{
public:
    int32_t Get(const char* name)
    {
        const uint32_t start = Durnex::StartCount();
        if (m_Start != start || !m_Name.Holds(name))
        {
            m_Id = OrvelEngine::Shader::PropertyToID(Durnex::NewString(name));
            m_Name.Keep(name);
            m_Start = start;
        }
        return m_Id;
    }

private:
    ShortText m_Name;
    int32_t m_Id = 0;
    uint32_t m_Start = 0;
};

// The kit's two interfaces that scripts implement, as component search types.
inline CachedKitType s_ControlInterface(KitLiterals::kControlInterfaceName);
inline CachedKitType s_ContainerInterface(KitLiterals::kContainerInterfaceName);
} // namespace KitScriptApi
