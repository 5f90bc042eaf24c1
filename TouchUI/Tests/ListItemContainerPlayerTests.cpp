// The list item container as the player runs it: a scene written by our
// writer holds a container entry (a plain sprite, a push button with its
// own text, a loose text and a nearer container with a button of its own)
// and a scroll list; the level load wakes them, frames run through the
// player loop and fingers go in at the engine's touch table, hitting the
// trigger boxes through the 3D physics over Bullet.
#include <map>
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Lists/UIListItemContainer.h"
#include "TouchUI/Sprites/PixelSprite.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/CallbackDestroyer.h"
#include "TouchUI/Tests/MeshSceneHarness.h"
#include "TouchUI/Text/BitmapText.h"

namespace mesh_scene
{
namespace
{
// An outer container that notes what it is told.
class NotingContainer : public IControlContainer
{
public:
    std::map<OrvelEngine::GameObject*, int> affected;
    int removals = 0;
    void AddChild(OrvelEngine::GameObject*) override {}
    void RemoveChild(OrvelEngine::GameObject*) override {}
    void AddAffectedObject(OrvelEngine::GameObject* go) override { ++affected[go]; }
    void RemoveAffectedObject(OrvelEngine::GameObject* go) override
    {
        ++removals;
        --affected[go];
    }
};

class ListItemContainerPlayerTest : public MeshSceneHarness
{
protected:
    // The entry waits to the left of the screen; its children lie right of
    // its origin: the icon over x 30..70, the button over 20..100.
    void WriteScene()
    {
        SceneFileBuilder scene;
        std::vector<GameObject*> made;
        WriteMainCameraAndManager(scene, kScreenWidth / 2, kScreenHeight / 2, made, true);
        auto child = [&](const char* name, GameObject& parent, Vector3f local) -> GameObject& {
            const Vector3f at = parent.GetTransform()->GetPosition() + local;
            GameObject& go = scene.MakeGameObject(name, at, false);
            go.GetTransform()->SetParent(parent.GetTransform());
            made.push_back(&go);
            return go;
        };
        GameObject& entry = scene.MakeGameObject("Entry", Vector3f(-3000, 0, 0), false);
        made.push_back(&entry);
        ASSERT_NE(WriteControl<ListItemContainer>(scene, entry, "ListItemContainer"), nullptr);
        // Its own box lies behind the children's and in front of the list's
        // own trigger box (0.01 behind the list).
        auto& box = scene.AddComponent<BoxCollider>(entry);
        box.SetSize(Vector3f(300, 120, 0.001F));
        box.SetCenter(Vector3f(60, 0, 0.005F));
        box.SetIsTrigger(true);

        PixelSprite* icon = WriteControl<PixelSprite>(scene, child("Icon", entry, Vector3f(50, 0, 0)), "PixelSprite");
        ASSERT_NE(icon, nullptr);
        icon->width = 40.0F;
        icon->height = 40.0F;
        icon->anchor = SpriteAnchor::MiddleCenter;
        Button* go = WriteControl<Button>(scene, child("Go", entry, Vector3f(60, 0, 0)), "Button");
        ASSERT_NE(go, nullptr);
        go->width = 80.0F;
        go->height = 40.0F;
        go->anchor = SpriteAnchor::MiddleCenter;
        ASSERT_NE(WriteControl<BitmapText>(scene, child("Caption", entry, Vector3f(20, 30, 0)), "BitmapText"), nullptr);
        GameObject& inner = child("Inner", entry, Vector3f(0, -300, 0));
        ASSERT_NE(WriteControl<ListItemContainer>(scene, inner, "ListItemContainer"), nullptr);
        Button* deep = WriteControl<Button>(scene, child("Deep", inner, Vector3f(10, 0, 0)), "Button");
        ASSERT_NE(deep, nullptr);
        deep->width = deep->height = 20.0F;

        GameObject& listHolder = scene.MakeGameObject("List", Vector3f(kScreenWidth / 2, kScreenHeight / 2, 0), false);
        made.push_back(&listHolder);
        ScrollList* list = WriteControl<ScrollList>(scene, listHolder, "ScrollList");
        ASSERT_NE(list, nullptr);
        list->orientation = ScrollList::Vertical;
        list->direction = ScrollList::Forward;
        list->viewSize = OrvelEngine::Vector2{400.0F, 600.0F};
        ActivateAndWrite(scene, made, m_Folder.File("entry.scene"));
    }

    void Load()
    {
        ASSERT_NO_FATAL_FAILURE(WriteScene());
        SceneLoadSupport::LoadScene("entry.scene", "Menu");
        for (ListItemContainer* c : SceneLoadSupport::AllLoaded<ListItemContainer>("ListItemContainer"))
            (c->get_name() == "Entry" ? m_Entry : m_Inner) = c;
        for (Button* b : SceneLoadSupport::AllLoaded<Button>("Button"))
            (b->get_name() == "Go" ? m_Go : m_Deep) = b;
        m_Icon = SceneLoadSupport::Loaded<PixelSprite>("PixelSprite");
        m_Caption = SceneLoadSupport::Loaded<BitmapText>("BitmapText");
        m_List = SceneLoadSupport::Loaded<ScrollList>("ScrollList");
        for (void* p : std::initializer_list<void*>{m_Entry, m_Inner, m_Go, m_Deep, m_Icon, m_Caption, m_List})
            ASSERT_NE(p, nullptr);
    }
    // The screen point of an object's position.
    static OrvelEngine::Vector3 OnScreen(OrvelEngine::Transform* t)
    {
        return OrvelEngine::Camera::get_main()->WorldToScreenPoint(t->get_position());
    }
    void TapAt(OrvelEngine::Vector3 p)
    {
        const int finger = m_Touches->Down(p.x, p.y);
        Frame();
        m_Touches->Lift(finger);
        Frame();
    }

    ListItemContainer* m_Entry = nullptr;
    ListItemContainer* m_Inner = nullptr;
    Button* m_Go = nullptr;
    Button* m_Deep = nullptr;
    PixelSprite* m_Icon = nullptr;
    BitmapText* m_Caption = nullptr;
    ScrollList* m_List = nullptr;
};

TEST_F(ListItemContainerPlayerTest, TheEntryGathersItsChildrenAndTellsTheOuterContainer)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    // The button's own text is the button's, not the entry's.
    m_Go->set_Text("Go");
    ASSERT_NE(m_Go->textObject, nullptr);
    NotingContainer outer;
    m_Entry->set_Container(&outer);
    Frame();
    ASSERT_TRUE(m_Entry->started);
    EXPECT_EQ(m_Entry->childSprites, (std::vector<SpriteRoot*>{m_Icon, m_Go}));
    EXPECT_EQ(m_Entry->childTexts, (std::vector<BitmapText*>{m_Caption}));
    EXPECT_EQ(m_Go->get_Container(), static_cast<IControlContainer*>(m_Entry));
    // The nearer container keeps its button, which still takes part in the
    // outer container's transitions.
    EXPECT_EQ(m_Deep->get_Container(), static_cast<IControlContainer*>(m_Inner));
    EXPECT_GE(outer.affected[m_Deep->get_gameObject()], 1);
    EXPECT_GE(outer.affected[m_Icon->get_ownerGameObject().Get()], 1);
    EXPECT_EQ(m_Entry->FindChildSprite("Go"), m_Go);
    EXPECT_EQ(m_Entry->FindChildText("Caption"), m_Caption);

    // The union starts at the origin: everything lies right of it.
    m_Entry->ComputeEdges();
    EXPECT_FLOAT_EQ(m_Entry->outerTopLeft.x, 0.0F);
    EXPECT_NEAR(m_Entry->outerBottomRight.x, 100.0F, 1e-3F) << "the button's right edge";
    EXPECT_GE(m_Entry->outerTopLeft.y, 20.0F);

    // A plain sprite added tells the outer container nothing; removed, it does.
    m_Entry->RemoveChild(m_Icon->get_ownerGameObject().Get());
    EXPECT_EQ(outer.removals, 1);
    const int before = outer.affected[m_Icon->get_ownerGameObject().Get()];
    m_Entry->AddChild(m_Icon->get_ownerGameObject().Get());
    EXPECT_EQ(outer.affected[m_Icon->get_ownerGameObject().Get()], before);
    EXPECT_EQ(m_Entry->childSprites.back(), m_Icon);
    m_Entry->set_Container(nullptr);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(ListItemContainerPlayerTest, InAListATapPassedUpByAChildButtonChoosesThatButton)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    m_List->AddItem(m_Entry);
    Frame();
    Frame();
    ASSERT_EQ(m_Entry->GetList(), m_List);

    HeardPointers heard;
    m_Entry->AddInputDelegate(heard.Entry());
    TapAt(OnScreen(m_Go->get_transform()));
    EXPECT_EQ(m_List->get_LastChosenControl(), static_cast<IUIObject*>(m_Go)) << "the button passed the tap up";
    ASSERT_GE(heard.count, 1);
    EXPECT_TRUE(heard.records[heard.count - 1].passedUp);

    // On the entry itself, beside its children: the list only lets go.
    m_List->lastChosenControl = nullptr;
    OrvelEngine::Vector3 beside = OnScreen(m_Entry->get_transform());
    beside.x += 180.0F;
    const int heardBefore = heard.count;
    TapAt(beside);
    ASSERT_GT(heard.count, heardBefore) << "the entry's own box was hit";
    EXPECT_EQ(heard.records[heard.count - 1].eventKind, InputEvent::Tap);
    EXPECT_FALSE(heard.records[heard.count - 1].passedUp);
    EXPECT_EQ(m_List->get_LastChosenControl(), nullptr);

    // Disabled, the entry chooses nothing, even for its button.
    m_Entry->set_isUsable(false);
    TapAt(OnScreen(m_Go->get_transform()));
    EXPECT_EQ(m_List->get_LastChosenControl(), nullptr);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// The entry's own input callback destroys it, with its button, on the tap
// the button passes up: the list is told of no choice.
TEST_F(ListItemContainerPlayerTest, AnEntryItsInputCallbackDestroysOnAPassedUpTapChoosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    m_List->AddItem(m_Entry);
    Frame();
    Frame();
    ASSERT_EQ(m_Entry->GetList(), m_List);
    kit_test::CallbackDestroyer destroyer;
    destroyer.owner = m_Entry->get_gameObject();
    m_Entry->AddInputDelegate(destroyer.InputEntry());
    kit_test::CallbackLog goLog;
    m_Go->AddChangeDelegate(goLog.ChangeEntry());
    TapAt(OnScreen(m_Go->get_transform()));
    Frame();
    EXPECT_EQ(destroyer.owner, nullptr) << "the tap reached the entry";
    EXPECT_EQ(m_List->get_LastChosenControl(), nullptr);
    EXPECT_EQ(goLog.changes, 0) << "the destroyed button does not act";
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// A script destroys the selected entry after its button was chosen: the
// list keeps neither the entry as its selection nor the button as its
// last choice.
TEST_F(ListItemContainerPlayerTest, ASelectedEntryDestroyedByAScriptIsForgottenWithItsChosenButton)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    m_List->AddItem(m_Entry);
    Frame();
    Frame();
    ASSERT_EQ(m_Entry->GetList(), m_List);
    TapAt(OnScreen(m_Go->get_transform()));
    ASSERT_EQ(m_List->get_LastChosenControl(), static_cast<IUIObject*>(m_Go));
    m_List->set_SelectedItem(m_Entry);
    ASSERT_EQ(m_List->get_SelectedItem(), static_cast<IUIListObject*>(m_Entry));
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(m_Entry->get_gameObject()));
    m_Entry = nullptr;
    m_Go = nullptr;
    EXPECT_EQ(m_List->get_SelectedItem(), nullptr);
    EXPECT_EQ(m_List->get_LastChosenControl(), nullptr);
    Frame();
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(ListItemContainerPlayerTest, ClippingGoesToEveryChildAndOnlyWhenItChanges)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Frame();
    const Rect3D area = Rect3D::Make(OrvelEngine::Rect{-3100.0F, -50.0F, 200.0F, 100.0F});
    m_Entry->SetClipRect(area);
    EXPECT_TRUE(m_Entry->IsClipped());
    for (SpriteRoot* sprite : std::initializer_list<SpriteRoot*>{m_Icon, m_Go})
        EXPECT_FLOAT_EQ(sprite->get_ClipArea().topLeft.x, -3100.0F) << "every child sprite got the area";
    EXPECT_TRUE(m_Caption->IsClipped());
    EXPECT_FLOAT_EQ(m_Caption->get_ClipRect().topLeft.x, -3100.0F);
    m_Entry->SetClipped(true);
    EXPECT_TRUE(m_Caption->IsClipped()) << "clipped twice: still to the same area";
    EXPECT_FLOAT_EQ(m_Caption->get_ClipRect().topLeft.x, -3100.0F);

    m_Entry->RemoveClipping();
    EXPECT_FALSE(m_Entry->IsClipped());
    EXPECT_FALSE(m_Icon->get_ClipOn());
    EXPECT_FALSE(m_Caption->IsClipped());
    // Unclipping an unclipped entry leaves its children alone.
    m_Caption->SetClipRect(area);
    m_Entry->SetClipped(false);
    EXPECT_TRUE(m_Caption->IsClipped());
    m_Caption->ClearClip();
    m_Entry->SetClipped(true);
    EXPECT_TRUE(m_Caption->IsClipped()) << "on again with the area last given";
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace mesh_scene
