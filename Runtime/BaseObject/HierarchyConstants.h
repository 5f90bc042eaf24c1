#pragma once
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Serialize/TransferOptions.h"

// Numbers the game object hierarchy code shares.

// The component base class.
inline constexpr ClassID kComponentClassID = 2;
// The canvas module's transform (defined above this module); it counts as the
// game object's transform wherever a transform is asked for.
inline constexpr ClassID kRectTransformClassID = 224;

// Hierarchy links (a component's game object, a game object's components) are
// references that hold the scene together.
inline constexpr FieldMetaFlags kHierarchyLinkFlags = 0x10041;
