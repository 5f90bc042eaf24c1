#pragma once
#include <map>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Shaders/Shader.h"

// Stand-in for the built-in resource table until the streaming code hands
// over its own finder: objects entered by name are what the shaders' finder
// answers. Installs the finder while it lives and makes the next start look
// the built-in shaders up again when it goes.
class FakeBuiltinResources
{
public:
    FakeBuiltinResources()
    {
        s_Current = this;
        Shader::SetBuiltinResourceFinder(&Find);
    }
    ~FakeBuiltinResources()
    {
        Shader::SetBuiltinResourceFinder(nullptr);
        Shader::ForgetErrorShader();
        s_Current = nullptr;
    }
    FakeBuiltinResources(const FakeBuiltinResources&) = delete;
    FakeBuiltinResources& operator=(const FakeBuiltinResources&) = delete;

    void Add(const std::string& name, Object& object) { m_Objects[name] = object.GetInstanceID(); }

private:
    static Object* Find(ClassID classId, const char* name)
    {
        auto found = s_Current->m_Objects.find(name);
        if (found == s_Current->m_Objects.end())
            return nullptr;
        Object* object = FindLiveObject(found->second);
        return object != nullptr && object->GetClassID() == classId ? object : nullptr;
    }

    std::map<std::string, InstanceID> m_Objects;
    static inline FakeBuiltinResources* s_Current = nullptr;
};
