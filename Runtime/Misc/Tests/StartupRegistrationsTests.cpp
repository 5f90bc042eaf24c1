// What the player's class hand-over records beside the class callbacks: the
// field renames of its classes, the script layer's execution-order lookup
// and the native types of the GUI's script classes.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptExecutionOrder.h"
#include "Runtime/Durnex/ScriptSerialization/EngineValueTypes.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Serialize/FieldRenameTable.h"

namespace
{
// One expected rename: data stored under oldName belongs to the field now called newName in that
// class.
struct Rename
{
    const char* className;
    const char* oldName;
    const char* newName;
};

// No class and new name pair appears twice here, which is why the test can ask for exactly one old
// name per row. A change in the number of renames needs a row here and new totals at the end of
// the test.
const Rename kExpectedRenames[] = {
    {"Camera", "is ortho graphic", "orthographic"},
    {"Projector", "m_IsOrthoGraphic", "m_Orthographic"},
    {"Projector", "m_OrthoGraphicSize", "m_OrthographicSize"},
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
    {"LineRenderer", "m_WorldSpace", "m_UseWorldSpace"},
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"GUISkin", "customStyles", "m_CustomStyles"},
    {"DurnexBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
    {"RectTransform", "m_Position", "m_AnchoredPosition"},
    {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
    {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
    {"AnimationClip", "m_UseCompression", "m_Compressed"},
    {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
    {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
    {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
    {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {"StateConstant", "m_ID", "m_PathID"},
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    {"PhysicMaterial", "bouncyness", "bounciness"},
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
};

// Each test calls RuntimeInitialize itself, so it can look at or change the state before the
// hand-over. TearDown shuts the engine down even when an ASSERT ended the test early.
class StartupRegistrations : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ShutdownEngine();
    }
};

TEST_F(StartupRegistrations, ThePlayerClassesRecordTheirTwentyFiveFieldRenames)
{
    RuntimeInitialize();
    ASSERT_NE(GetFieldRenameTable(), nullptr);
    EXPECT_TRUE(GetFieldRenameTable()->Entries().empty()) << "filled by the class hand-over, not before";
    // Handing the classes over twice records nothing twice.
    RegisterPlayerClasses();
    // If the second hand-over recorded anything again under another key or name, the set sizes or
    // the totals below would grow.
    RegisterPlayerClasses();

    for (const Rename& rename : kExpectedRenames)
    {
        // The checks are the same for each row, so a failure needs the class and field name to
        // show which row it was.
        SCOPED_TRACE(std::string(rename.className) + "." + rename.newName);
        const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames(rename.className, rename.newName);
        ASSERT_NE(oldNames, nullptr);
        // Checked before begin() is dereferenced, which is not allowed on an empty set.
        ASSERT_EQ(oldNames->size(), 1u);
        EXPECT_STREQ(*oldNames->begin(), rename.oldName);
    }
    // The loop shows that the expected renames are present; the totals show that there are no
    // others. Keys and old names are counted apart, because a second old name under an existing
    // key would leave the number of keys at 25.
    size_t oldNameCount = 0;
    for (const FieldRenameTable::Map::value_type& entry : GetFieldRenameTable()->Entries())
        oldNameCount += entry.second.size();
    EXPECT_EQ(GetFieldRenameTable()->Entries().size(), 25u);
    EXPECT_EQ(oldNameCount, 25u);
}

TEST_F(StartupRegistrations, TheScriptLayerInstallsTheExecutionOrderLookup)
{
    RuntimeInitialize();
    // Cleared first, so that the lookup found below can only have been set by the hand-over.
    SetScriptExecutionOrderLookup(nullptr);
    RegisterPlayerClasses();
    EXPECT_EQ(GetScriptExecutionOrderLookup(), &DurnexBehaviourExecutionOrder);
}

TEST_F(StartupRegistrations, TheGUIHandsTheScriptSerializerItsNativeTypes)
{
    RuntimeInitialize();
    // Both entries are emptied for the same reason: a type left from an earlier registration would
    // hide a missing one.
    for (ScriptValueShape shape : {ScriptValueShape::RectOffset, ScriptValueShape::GUIStyle})
        RegisterEngineValueType(shape, nullptr);
    RegisterPlayerClasses();
    const EngineValueType* offset = FindEngineValueType(ScriptValueShape::RectOffset);
    const EngineValueType* style = FindEngineValueType(ScriptValueShape::GUIStyle);
    ASSERT_NE(offset, nullptr);
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(offset->typeName, "RectOffset");
    EXPECT_STREQ(style->typeName, "GUIStyle");
    // Only the style holds references, and it has a call to make after a read.
    EXPECT_EQ(offset->remap, nullptr);
    // Remapping has to be there for the style, or the references it holds would be left out when
    // references are remapped.
    EXPECT_NE(style->remap, nullptr);
    EXPECT_NE(style->afterRead, nullptr);
}
} // namespace
