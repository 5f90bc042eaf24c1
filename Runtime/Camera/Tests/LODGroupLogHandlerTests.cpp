// LOD groups whose renderer attachment logs a message that a script log
// handler answers by destroying or deactivating the group being attached.
#include <algorithm>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LodGroupRegistry.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/TestSupport/LogReaction.h"

namespace
{
class LODGroupLogHandlerTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        LODGroup::RegisterClassCallbacks();
    }
    static LOD LevelOf(float height, Renderer& renderer)
    {
        LOD level;
        level.screenRelativeHeight = height;
        LODRenderer entry;
        entry.renderer = &renderer;
        level.renderers.push_back(entry);
        return level;
    }
    LODGroup& MakeActiveGroup(const char* name, const std::vector<LOD>& levels)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        LODGroup& group = AddComponent<LODGroup>(gameObject);
        group.SetLODs(levels);
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        return group;
    }
    void Forget(GameObject& gameObject) { m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &gameObject)); }
};

// "Late" is listed after a reference that logs (a renderer another group
// holds, or an object that is no renderer): the handler of that message ends
// the second group before "Late" is reached.
TEST_F(LODGroupLogHandlerTest, AGroupEndedByTheHandlerOfWhatItsAttachLogsLinksNoFurtherRenderer)
{
    struct Case
    {
        const char* what;
        LogKind kind;
        const char* logged;
        bool referenceToAnotherClass; // else to the renderer the first group holds
        bool destroys;                // else the second group's game object is deactivated
    };
    const Case cases[] = {
        {"shared renderer, group destroyed", kLogKindWarning, "registered with more than one LODGroup", false, true},
        {"shared renderer, group deactivated", kLogKindWarning, "registered with more than one LODGroup", false, false},
        {"no renderer, group destroyed", kLogKindError, "A reference to a Renderer", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshRenderer& shared = MakeRenderer("Shared", Vector3f(0, 0, 0));
        MeshRenderer& late = MakeRenderer("Late", Vector3f(0, 0, 0));
        AddToScene(shared);
        AddToScene(late);
        LODGroup& first = MakeActiveGroup("First", {LevelOf(0.5F, shared)});
        const int32_t entriesBefore = LodGroupRegistry::Get().GetEntryCount();

        GameObject& secondObject = MakeGameObject("Second", false);
        LODGroup& second = AddComponent<LODGroup>(secondObject);
        std::vector<LOD> levels = {LevelOf(0.5F, shared), LevelOf(0.2F, late)};
        if (c.referenceToAnotherClass)
            levels[0].renderers[0].renderer.SetInstanceID(first.GetGameObject().GetInstanceID());
        second.SetLODs(levels);
        m_Made.push_back(&secondObject);
        {
            TestSupport::LogReaction handler(c.kind, c.logged, [&] {
                if (c.destroys)
                {
                    Forget(secondObject);
                    DestroyObjectImmediate(&secondObject);
                }
                else
                    secondObject.Deactivate(kDeactivateWithGameObject);
            });
            secondObject.Activate();
            EXPECT_TRUE(handler.Ran());
        }
        EXPECT_EQ(late.GetLODGroup(), nullptr) << "no link to a group that let go of its renderers";
        EXPECT_EQ(GetCullingScene().GetNode(late.GetSceneHandle()).lodMask, 0u);
        EXPECT_EQ(GetCullingScene().GetNode(late.GetSceneHandle()).lodGroupIndex, 0u);
        EXPECT_EQ(shared.GetLODGroup(), &first);
        EXPECT_EQ(LodGroupRegistry::Get().GetEntryCount(), entriesBefore) << "the second group holds no entry";
        if (!c.destroys)
        {
            EXPECT_EQ(second.GetRegistryIndex(), -1);
            EXPECT_TRUE(second.GetAttachedRenderers().empty());
            // Active again without a handler: it links "Late" as usual.
            secondObject.Activate();
            EXPECT_EQ(late.GetLODGroup(), &second);
        }
        DeleteMadeObjects();
    }
}
} // namespace
