#pragma once
// Puts a transform under a container object found by name or by tag,
// making the container when the scene has none.
#include <string>
#include "ScriptAPI/SceneClasses.h"

struct ParentUtil
{
    static constexpr const char* SharedContainerTag = "Managers";

    static void ParentToNamed(Durnex::Ref<OrvelEngine::Transform> child, Durnex::Ref<System::String> name);
    // A container made here is named after the tag in upper case and carries the tag.
    static void ParentToTagged(Durnex::Ref<OrvelEngine::Transform> child, Durnex::Ref<System::String> tag);
    static void ParentToTagged(Durnex::Ref<OrvelEngine::Transform> child, const char* tag);
};
