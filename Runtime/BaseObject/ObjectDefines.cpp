#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

void BeginObjectTypeTreeRoot(TypeTreeBuilder& builder, const char* className, const Object* object)
{
    builder.BeginNode("Base", className, object, 0);
}

void EndObjectTypeTreeRoot(TypeTreeBuilder& builder)
{
    builder.EndNode();
}
