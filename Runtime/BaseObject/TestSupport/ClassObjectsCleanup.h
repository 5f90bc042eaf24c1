#pragma once
#include <initializer_list>
#include <vector>
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/ObjectLookup.h"

namespace TestSupport
{
// Destroys every live object of each class in turn (objects of derived
// classes too): what a fixture made through engine paths it cannot list
// one by one, such as the materials and shaders a render made.
template<class ClassIds>
void DestroyAllObjectsOfClasses(const ClassIds& classIds)
{
    for (ClassID classId : classIds)
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(classId, &objects, false);
        for (Object* object : objects)
            DestroyObjectImmediate(object);
    }
}

inline void DestroyAllObjectsOfClasses(std::initializer_list<ClassID> classIds)
{
    DestroyAllObjectsOfClasses<std::initializer_list<ClassID>>(classIds);
}
} // namespace TestSupport
