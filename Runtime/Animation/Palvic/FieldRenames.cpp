/*
 * Each function hands the rename table a type name and a pair of field names for one constant
 * type; they are plain strings, so the compiler does not catch a misspelt one.
 */
#include "Runtime/Animation/Palvic/FieldRenames.h"
#include "Runtime/Serialize/FieldRenameTable.h"

namespace palvic
{
void RegisterControllerConstantRenames()
{
    RegisterRenamedField("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterRenamedField("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

void RegisterAvatarConstantRenames()
{
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

void RegisterStateConstantRenames()
{
    RegisterRenamedField("StateConstant", "m_ID", "m_PathID");
}
} // namespace palvic
