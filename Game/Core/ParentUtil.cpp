/*
 * Both lookups search the live scene on every call and cache nothing, so children given the same
 * name or tag gather under one container.
 */
#include "Game/Core/ParentUtil.h"
#include <cctype>
#include "Game/Core/GameText.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;

void ParentUtil::ParentToNamed(Ref<E::Transform> child, Ref<System::String> name)
{
    Ref<E::GameObject> container = E::GameObject::Find(name);
    if (!container)
        container = Durnex::New<E::GameObject>(name);
    child->set_parentTransform(container->get_transform());
}

void ParentUtil::ParentToTagged(Ref<E::Transform> child, Ref<System::String> tag)
{
    Ref<E::GameObject> container = E::GameObject::FindGameObjectWithTag(tag);
    if (!container)
    {
        std::string upper = GameText::Std(tag);
        // The cast keeps bytes above 127 from reaching toupper as negative values, which it does
        // not accept.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        container = Durnex::New<E::GameObject>(GameText::S(upper));
        // Without the tag the next call would miss this container and make another.
        container->set_tag(tag);
    }
    child->set_parentTransform(container->get_transform());
}

void ParentUtil::ParentToTagged(Ref<E::Transform> child, const char* tag)
{
    ParentToTagged(child, Durnex::NewString(tag));
}
