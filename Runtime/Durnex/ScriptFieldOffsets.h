#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

// The byte offsets of named fields of a script class that native code fills
// in (a collision record made for a message, say). Looked up once per class:
// a later call with the same class answers from what it found then, so a
// missing field is logged once and not at every message.
template<size_t N>
class ScriptFieldOffsets
{
public:
    explicit ScriptFieldOffsets(const char* const (&names)[N])
    {
        for (size_t i = 0; i < N; ++i)
            m_Names[i] = names[i];
    }

    // True when the class has every field. A missing one is logged as
    // "The script class <className> has no field <name>; <consequence>".
    bool Resolve(ScriptClass klass, const char* className, const char* consequence)
    {
        if (m_Class == klass)
            return m_Complete;
        m_Class = klass;
        m_Complete = false;
        for (size_t i = 0; i < N; ++i)
        {
            ScriptField field = FindScriptField(klass, m_Names[i]);
            ORVEL_GUARD(field != nullptr,
                        FormatString("The script class %s has no field %s; %s", className, m_Names[i], consequence), false);
            m_Offsets[i] = ScriptFieldOffset(field);
        }
        m_Complete = true;
        return true;
    }

    // Writes a value into field `index` of an object of the resolved class.
    template<class T>
    void Store(ScriptingObjectPtr object, size_t index, const T& value) const
    {
        std::memcpy(reinterpret_cast<uint8_t*>(object) + m_Offsets[index], &value, sizeof(T));
    }

private:
    const char* m_Names[N];
    int32_t m_Offsets[N] = {};
    ScriptClass m_Class = nullptr;
    bool m_Complete = false;
};
