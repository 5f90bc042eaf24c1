#include "Runtime/BaseObject/ComponentRules.h"

// Stand-in until the component requirement and conflict tables land: no
// class conflicts with another.
void GetConflictingClasses(ClassID, DynamicArray<ClassID>&)
{
}
