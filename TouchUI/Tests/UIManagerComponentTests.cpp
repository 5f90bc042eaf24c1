// The UI manager as a script component of the kit's image on the real
// runtime: the engine's messages wake, start and update it, its settings are
// script fields, and the scene's first manager stays the instance.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Misc/PlayerModules.h"
#include "ScriptAPI/ScriptBinding.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/TestSupport/GridFontAssets.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "TouchUI/TestSupport/KitTestInternalCalls.h"

namespace UIManagerComponentTests
{
namespace
{
// Runs the kit's UIManager script class on a live script runtime and compares the native component
// behind it with the static UIManager state. The fixture starts the runtime with the engine image
// and the kit image registered, and AddManager builds a game object whose behaviour is bound to
// the class looked up by name. Tests then read the manager through ComponentOf and hold it against
// UIManager::get_instance(). The instance, the font cache and the stated run mode are static and
// outlive a test, so fixture and tests put them back.
void RegisterEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
    RegisterKitTestInternalCalls();
}

class UIManagerComponentTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        // An instance left from an earlier test would count as the scene's first manager and keep
        // the new one from becoming the instance.
        UIManager::ClearInstance();
        StartScripts(&RegisterEngineImage, kTouchUIImageName, &RegisterTouchUIScriptImage);
    }
    void TearDown() override
    {
        // The objects go while the runtime still runs, because destroying a behaviour calls into
        // its script (OnDestroy); stopping the scripts first would leave nothing to run it.
        DeleteSceneObjects();
        StopScripts();
        UIManager::ClearInstance();
    }

    // The kit's UIManager component on a new game object, woken when
    // `activate` (as a loaded scene wakes it).
    DurnexBehaviour& AddManager(const char* objectName, bool activate = true)
    {
        GameObject& gameObject = MakeGameObject(objectName);
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kTouchUIImageName), "", "UIManager");
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they don't
        // compile in a function that returns a reference.
        EXPECT_NE(klass, nullptr);
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        behaviour->SetEnabled(true);
        gameObject.AddComponentInternal(behaviour);
        if (activate)
            gameObject.Activate();
        return *behaviour;
    }
    // The cast is unchecked, so the behaviour must be one made by AddManager. The instance exists
    // before activation too, which lets a test write script fields ahead of Awake.
    static UIManagerComponent& ComponentOf(DurnexBehaviour& behaviour)
    {
        auto* component = static_cast<UIManagerComponent*>(behaviour.GetInstance());
        EXPECT_NE(component, nullptr);
        return *component;
    }
    // Reduces the logged exceptions to their messages, so a comparison with an empty vector prints
    // the texts when it fails.
    std::vector<std::string> ScriptExceptions() const
    {
        std::vector<std::string> messages;
        for (const auto& logged : ScriptComponentTest::LoggedExceptions())
            messages.push_back(logged.message);
        return messages;
    }
};

TEST_F(UIManagerComponentTest, TheSceneWakesTheComponentAndItsManagerBecomesTheInstanceInTouchModeOutsideTheEditor)
{
    DurnexBehaviour& behaviour = AddManager("UI");
    UIManagerComponent& component = ComponentOf(behaviour);
    ASSERT_NE(component.GetManager(), nullptr) << "Awake made the manager";
    EXPECT_EQ(UIManager::get_instance(), component.GetManager());
    EXPECT_EQ(component.GetManager()->pointerMode, PointerMode::Touch);
    EXPECT_EQ(component.GetManager()->get_touchSlotCount(), 5);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(UIManagerComponentTest, WithoutAManagerTheAccessorAnswersNullAndLogsAnErrorInTheEditorOnly)
{
    struct Case
    {
        const char* name;
        // The second flag is what differs between the two cases: true in the editor, false in the
        // player.
        KitScriptApi::RunMode mode;
        size_t accessorErrors;
    };
    const Case cases[] = {
        {"playing in the editor", {true, true}, 1},
        {"the player", {true, false}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log->Clear();
        // The run mode is a pointer into the local table, so it must be null again before the
        // table goes. The checks up to the reset are all EXPECTs, which don't leave the test
        // early.
        KitScriptApi::StatedRunMode() = &c.mode;
        EXPECT_FALSE(UIManager::Exists());
        // Counted before get_instance() is called, so an error logged by Exists() can't be
        // mistaken for one from the accessor.
        size_t afterExists = 0;
        for (const auto& entry : m_Log->Entries())
            afterExists += entry.message == KitLiterals::kNoUIManagerInScene ? 1 : 0;
        EXPECT_EQ(UIManager::get_instance(), nullptr);
        std::vector<LogKind> kinds;
        for (const auto& entry : m_Log->Entries())
            if (entry.message == KitLiterals::kNoUIManagerInScene)
                kinds.push_back(entry.kind);
        KitScriptApi::StatedRunMode() = nullptr;
        EXPECT_EQ(afterExists, 0U) << "the test for a manager logs nothing";
        // The vector holds accessorErrors copies of the error kind, {error} for 1 and {} for 0, so
        // one comparison checks both the number and the kind of the entries.
        EXPECT_EQ(kinds, std::vector<LogKind>(c.accessorErrors, kLogKindError));
    }
}

TEST_F(UIManagerComponentTest, ScriptFieldsSetBeforeAwakeAreTheManagersSettings)
{
    // Left asleep, so the fields below are written before Awake makes the manager from them.
    DurnexBehaviour& behaviour = AddManager("UI", false);
    UIManagerComponent& component = ComponentOf(behaviour);
    component.pointerMode = static_cast<int32_t>(PointerMode::Mouse);
    component.dragThreshold = 3.5F;
    // A mask with one bit set, 16, so a manager that took a layer index in place of the mask would
    // show 4.
    component.rayLayers = 1 << 4;
    component.logNonUIHits = false;
    behaviour.GetGameObject().Activate();
    ASSERT_NE(component.GetManager(), nullptr);
    EXPECT_EQ(component.GetManager()->pointerMode, PointerMode::Mouse);
    EXPECT_EQ(component.GetManager()->get_numPointers(), 1);
    EXPECT_FLOAT_EQ(component.GetManager()->dragThreshold, 3.5F);
    EXPECT_EQ(component.GetManager()->rayLayers, 1 << 4);
    EXPECT_FALSE(component.GetManager()->logNonUIHits);
}

TEST_F(UIManagerComponentTest, ASecondManagerLogsAnErrorTheFirstStaysAndDestroyingTheFirstLetsItGo)
{
    DurnexBehaviour& first = AddManager("UI");
    DurnexBehaviour& second = AddManager("Other UI");
    std::vector<LogKind> kinds;
    for (const auto& entry : m_Log->Entries())
        if (entry.message == KitLiterals::kSecondUIManager)
            kinds.push_back(entry.kind);
    // The one-element vector fails on a missing entry, a repeated one, or one of another kind.
    EXPECT_EQ(kinds, std::vector<LogKind>({kLogKindError})) << "logged once, as an error";
    EXPECT_EQ(UIManager::get_instance(), ComponentOf(first).GetManager());
    // The second component keeps a manager of its own although it isn't the instance; that is the
    // one that takes over below.
    ASSERT_NE(ComponentOf(second).GetManager(), nullptr);

    // Taken before the destruction, since ComponentOf reads the behaviour and that is gone
    // afterwards.
    UIManagerComponent& firstComponent = ComponentOf(first);
    DestroyObjectImmediate(&first);
    EXPECT_EQ(firstComponent.GetManager(), nullptr) << "OnDestroy let the manager go";
    EXPECT_EQ(UIManager::get_instance(), ComponentOf(second).GetManager()) << "the manager left takes over";
}

// The fonts read for a scene's texts are the engine's memory: they go with
// the scene's last manager (at a scene change or at exit, while the engine
// still runs), not at the process's end. A font still in use stays whole.
TEST_F(UIManagerComponentTest, TheLastManagerToGoEmptiesTheFontCacheAndFontsInUseStay)
{
    DurnexBehaviour& first = AddManager("UI");
    DurnexBehaviour& second = AddManager("Other UI");
    // The test keeps its own shared reference next to the cache's, so emptying the cache must not
    // destroy the font.
    auto held = std::make_shared<BitmapFont>(kit_test::GridFontDescription(), "Grid Font");
    ASSERT_TRUE(held->IsLoaded());
    FontCache::AddFont(held);
    ASSERT_EQ(FontCache::get_fonts().size(), 1U);

    DestroyObjectImmediate(&first);
    EXPECT_EQ(FontCache::get_fonts().size(), 1U) << "another manager is left";
    DestroyObjectImmediate(&second);
    EXPECT_TRUE(FontCache::get_fonts().empty()) << "the last manager emptied the cache";
    // Clearing a std::vector keeps its capacity, so zero here means that the buffer was given back
    // as well.
    EXPECT_EQ(FontCache::get_fonts().capacity(), 0U) << "and freed its storage";
    EXPECT_EQ(held.use_count(), 1) << "the font in use is the holder's alone";
    // Reads the font's own data after the cache let go, to show that it is still whole.
    EXPECT_EQ(held->get_pixelSize(), 16);
    EXPECT_TRUE(held->ContainsChar('A'));
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace UIManagerComponentTests
