#pragma once
// The engine pieces a tinted display quad needs in a test, made for a
// scope: the 3D physics manager (the quad's own collider), the "FlashTint"
// shader in the project's shader list where Shader.Find looks names up,
// and the materials made from it freed again before the engine goes down.
#include <gtest/gtest.h>
#include <vector>
#include "Game/GameNames.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace GameTest
{
class FlashTintShaderScope
{
public:
    static constexpr const char* kSource =
        "Shader \"FlashTint\" { Properties { _Color (\"Tint\", Color) = (1,1,1,1) } SubShader { Pass { } } }";

    FlashTintShaderScope()
    {
        m_Physics = static_cast<PhysicsManager*>(CreateObjectOfClass(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(m_Physics, nullptr);
        SetManagerInContext(kPhysicsManagerSlot, m_Physics);
        m_Physics->AwakeAfterLoad(kAwakeLoadedFromFile);
        m_Shader = static_cast<::Shader*>(CreateObjectOfClass(::Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Shader->SetName(GameNames::kFlashTintShader);
        EXPECT_TRUE(m_Shader->SetScriptText(kSource));
        if (ScriptMapper::Get() == nullptr)
        {
            m_Mapper = static_cast<ScriptMapper*>(CreateObjectOfClass(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
            SetManagerInContext(kScriptMapperSlot, m_Mapper);
        }
        ScriptMapper::Get()->AddShader(m_Shader, GameNames::kFlashTintShader);
    }
    // Call after the scene is gone.
    ~FlashTintShaderScope()
    {
        std::vector<::Object*> materials;
        FindAllObjectsOfClass(::Material::kClassID, &materials, false);
        for (::Object* material : materials)
            DestroyObjectImmediate(material);
        if (m_Mapper != nullptr)
        {
            SetManagerInContext(kScriptMapperSlot, nullptr);
            DestroyObjectImmediate(m_Mapper);
        }
        DestroyObjectImmediate(m_Shader);
        SetManagerInContext(kPhysicsManagerSlot, nullptr);
        DeleteObject(m_Physics);
    }
    FlashTintShaderScope(const FlashTintShaderScope&) = delete;
    FlashTintShaderScope& operator=(const FlashTintShaderScope&) = delete;

    ::Shader* Shader() const { return m_Shader; }

private:
    PhysicsManager* m_Physics = nullptr;
    ::Shader* m_Shader = nullptr;
    ScriptMapper* m_Mapper = nullptr;
};
} // namespace GameTest
