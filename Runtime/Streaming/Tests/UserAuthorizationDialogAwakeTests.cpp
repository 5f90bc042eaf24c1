// The user authorization dialog's script wakes while the GUI pass makes the
// dialog: what its Awake destroys is not touched afterwards.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Streaming/UserAuthorization.h"

namespace user_authorization_dialog_awake_test
{
namespace
{
constexpr const char* kDialogScriptsImage = "DialogAwakeScripts.dll";

enum class AwakeDestroys
{
    kNothing,
    kItsComponent,
    kItsGameObject,
};
AwakeDestroys g_AwakeDestroys = AwakeDestroys::kNothing;
int g_Awakes = 0;
// What the Awake makes after destroying its game object: a game object of
// its own, which must not be taken for the dialog.
InstanceID g_MadeByAwake = 0;

class DestroyingDialog : public CommonClassesTest::EngineObjectLayout
{
public:
    void Awake()
    {
        ++g_Awakes;
        auto* component = dynamic_cast<Component*>(FindLiveObject(m_InstanceID));
        if (component == nullptr)
            return;
        if (g_AwakeDestroys == AwakeDestroys::kItsComponent)
            DestroyObjectImmediate(component);
        if (g_AwakeDestroys != AwakeDestroys::kItsGameObject)
            return;
        DestroyObjectImmediate(component->GetGameObjectPtr());
        g_MadeByAwake = CreateGameObjectWithComponents("Made by Awake", {"Transform"}).GetInstanceID();
    }
};

void RegisterDialogScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<DestroyingDialog>(image, "", "UserAuthorizationDialog")
        .Parent(behaviour)
        .Method<&DestroyingDialog::Awake>("Awake")
        .Build();
}

class UserAuthorizationDialogAwake : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        StartScripts(&CommonClassesTest::RegisterEngineImage, kDialogScriptsImage, &RegisterDialogScripts);
        if (HasFatalFailure())
            return;
        ScriptClass dialogClass =
            FindScriptClassInImage(Durnex::FindOpenImage(kDialogScriptsImage), "", "UserAuthorizationDialog");
        ASSERT_NE(dialogClass, nullptr);
        DurnexScript* script = CreateDurnexScriptForClass(dialogClass);
        ASSERT_NE(script, nullptr);
        m_Manager->AddScript(*script);
    }
    void TearDown() override
    {
        if (GameObject* dialog = PPtr<GameObject>(m_Record.dialog).Get())
            DestroyObjectImmediate(dialog);
        g_AwakeDestroys = AwakeDestroys::kNothing;
        DeleteSceneObjects();
        StopScripts();
    }

    static size_t CountGameObjects() { return FindAllObjectsOfClass(GameObject::kClassID, nullptr, false); }

    UserAuthorizationRecord m_Record;
};

TEST_F(UserAuthorizationDialogAwake, WhatTheDialogsAwakeDestroysIsLeftAloneAndMadeAgainAtTheNextPass)
{
    const struct
    {
        const char* name;
        AwakeDestroys destroys;
        bool dialogKept;
    } cases[] = {
        {"nothing", AwakeDestroys::kNothing, true},
        {"its component", AwakeDestroys::kItsComponent, true},
        {"its game object", AwakeDestroys::kItsGameObject, false},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const size_t before = CountGameObjects();
        m_Record = UserAuthorizationRecord();
        m_Record.requestedModes = 1;
        g_AwakeDestroys = entry.destroys;
        g_Awakes = 0;
        g_MadeByAwake = 0;

        Component* component = UpdateUserAuthorizationDialog(m_Record);

        if (Object* made = FindLiveObject(g_MadeByAwake))
        {
            EXPECT_NE(m_Record.dialog, g_MadeByAwake) << "the Awake's own object is not the dialog";
            EXPECT_EQ(made->GetHideFlags(), 0);
            DestroyObjectImmediate(made);
        }
        EXPECT_EQ(g_MadeByAwake != 0, entry.destroys == AwakeDestroys::kItsGameObject);

        EXPECT_EQ(g_Awakes, 1);
        EXPECT_EQ(component != nullptr, entry.destroys == AwakeDestroys::kNothing);
        GameObject* dialog = PPtr<GameObject>(m_Record.dialog).Get();
        EXPECT_EQ(dialog != nullptr, entry.dialogKept);
        EXPECT_EQ(m_Record.dialog != 0, entry.dialogKept) << "a dialog gone is not kept";
        EXPECT_EQ(CountGameObjects(), before + (entry.dialogKept ? 1 : 0));
        if (dialog != nullptr)
        {
            EXPECT_EQ(dialog->GetHideFlags(), 1);
        }

        // The next pass makes a dialog again once the last one is gone.
        g_AwakeDestroys = AwakeDestroys::kNothing;
        if (dialog != nullptr)
            DestroyObjectImmediate(dialog);
        Component* again = UpdateUserAuthorizationDialog(m_Record);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetGameObjectInstanceID(), m_Record.dialog);
        DestroyObjectImmediate(PPtr<GameObject>(m_Record.dialog).Get());
        m_Record.dialog = 0;
        EXPECT_EQ(CountGameObjects(), before);
    }
}
} // namespace
} // namespace user_authorization_dialog_awake_test
