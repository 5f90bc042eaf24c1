/*
 * Gives two ways to destroy an engine object: one picks the moment by whether the application
 * plays, the other by whether it runs in the editor.
 */
#include "ScriptUI/Shared/UIDestroyUtility.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
namespace E = OrvelEngine;

void UIDestroyUtility::Destroy(Durnex::Ref<E::Object> object)
{
    if (E::Object::op_Equality(object, nullptr))
        return;
    if (E::Application::get_isPlaying())
    {
        // Only an object whose class is exactly the game object class is detached; a component
        // passed here leaves its object where it is in the hierarchy.
        if (Durnex::ObjectClass(object.Get()) == Durnex::ClassOf<E::GameObject>())
            static_cast<E::GameObject*>(object.Get())->get_transform()->set_parentTransform(nullptr);
        E::Object::Destroy(object);
    }
    else
        E::Object::DestroyImmediate(object);
}

void UIDestroyUtility::DestroyNow(Durnex::Ref<E::Object> object)
{
    if (E::Object::op_Equality(object, nullptr))
        return;
    // While playing inside the editor both conditions hold, so Destroy defers but this one
    // destroys at once.
    if (E::Application::get_isEditor())
        E::Object::DestroyImmediate(object);
    else
        E::Object::Destroy(object);
}

void RegisterUIDestroyUtilityClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<StaticClass>(image, kScriptUINamespace, "UIDestroyUtility")
        .Method<&UIDestroyUtility::Destroy>("Destroy")
        .Method<&UIDestroyUtility::DestroyNow>("DestroyNow")
        .Build();
}
} // namespace ScriptUI
