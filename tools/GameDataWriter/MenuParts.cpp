/*
 * Builds the pieces of the menu's prefabs and writes them into the level file it is given. Objects
 * go through Part, which creates one and hangs it under a parent; Button and Popup then stack
 * scripts, art and labels on top. Two maps remember what was written for an object, its navigation
 * node and its text, so that Link and LabelText can find them later by the object's address. A
 * button therefore has to be made before it is linked from. Most steps tolerate a script that
 * could not be written and carry on without it.
 */
#include "tools/GameDataWriter/MenuParts.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/KitoAnimation.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Text/BitmapText.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/GameFont.h"

namespace
{
// How long a screen takes to slide in or out.
constexpr float kMenuSlideSeconds = 0.25F;
// The button's box is a little deeper than its art, so rays from the UI camera always meet it.
constexpr float kMenuButtonDepth = 0.2F;

// Gives the transition one slide that ends at `to`, wherever the panel stands when it starts. A
// null transition, or one that yields no element, is left without a slide.
void Slide(KitoTransition* transition, const Vector3f& to, EasingKind easing)
{
    if (transition == nullptr)
        return;
    AnimationParams* slide = transition->AddElement(AnimationKind::Slide);
    if (slide == nullptr)
        return;
    slide->mode = AnimationMode::To;
    slide->easing = easing;
    slide->duration = kMenuSlideSeconds;
    slide->vector1 = OrvelEngine::Vector3{to.x, to.y, to.z};
}

// The kit's hover look of a menu button, which the controller navigation
// shows on the focused control: it grows a little, and shrinks back when
// the focus leaves (or a press ends without it). One transition per state
// it can come from (the kit picks by the state left).
constexpr float kFocusGrowth = 1.15F;
constexpr float kFocusSeconds = 0.08F;

// Every entry is a transition object of its own, so the states do not share one. Only x and y
// scale; z stays 1, which keeps the depth of the art and label.
std::vector<std::shared_ptr<KitoTransition>> GrowTransitions(size_t count, float scale)
{
    std::vector<std::shared_ptr<KitoTransition>> list;
    for (size_t i = 0; i < count; ++i)
    {
        auto transition = std::make_shared<KitoTransition>();
        if (AnimationParams* grow = transition->AddElement(AnimationKind::Grow))
        {
            grow->mode = AnimationMode::To;
            grow->easing = EasingKind::Linear;
            grow->duration = kFocusSeconds;
            grow->vector1 = OrvelEngine::Vector3{scale, scale, 1.0F};
        }
        list.push_back(transition);
    }
    return list;
}
} // namespace

// Both directions aim at a fixed scale, 1.15 on hover and 1.0 on return, rather than multiplying
// the current one, so repeated focus changes do not add up. The lists replace whatever the button
// held before.
void ShowFocusAsHover(::Button& button)
{
    button.transitions[kButtonOver].list = GrowTransitions(2, kFocusGrowth);
    button.transitions[kButtonNormal].list = GrowTransitions(3, 1.0F);
}

// Keeps references to the level and the font, so both must outlive this object. The holder is
// created at once, since each prefab is parented to it.
MenuParts::MenuParts(LevelFile& level, const GameFont& font)
    : m_Level(level), m_Font(font), m_Holder(level.Scene().MakeGameObject("Menu Prefabs", Vector3f(0, 0, 0), false))
{
}

GameObject& MenuParts::Prefab(const char* name)
{
    return Part(m_Holder, name, 0.0F, 0.0F);
}

GameObject& MenuParts::Part(GameObject& parent, const char* name, float x, float y, float z)
{
    GameObject& part = m_Level.Scene().MakeGameObject(name, Vector3f(x, y, z));
    SceneFileWriter::SetParent(part, parent);
    return part;
}

void MenuParts::Art(GameObject& parent, const char* cell, float width, float height, float x, float y, float z)
{
    GameObject& art = Part(parent, "Art", x, y, z);
    m_Level.Draw(art, cell, width, height);
}

// Switches the renderer and not the object, so a hidden marker's object stays active. The result
// is null when nothing was drawn, which callers check before they refer to it.
SpriteRenderer* MenuParts::Marker(GameObject& holder, const char* cell, float width, float height, bool shown)
{
    SpriteRenderer* renderer = m_Level.Draw(holder, cell, width, height);
    if (renderer != nullptr)
        renderer->SetEnabled(shown);
    return renderer;
}

GameObject& MenuParts::Label(GameObject& parent, const char* text, float height, float x, float y, float z, const ColorRGBA& colour)
{
    GameObject& label = Part(parent, "Label", x, y, z);
    // Stored even when the font returns no text, so LabelText can give null for a known label as
    // well as for an unknown object.
    m_Texts[&label] = m_Font.Text(m_Level, label, text, height, colour);
    return label;
}

BitmapText* MenuParts::LabelText(GameObject& label) const
{
    auto found = m_Texts.find(&label);
    return found != m_Texts.end() ? found->second : nullptr;
}

// The script is looked up by class name in the game's image, and `made.script` stays null when
// none was asked for or it could not be written. As() casts without a check, so a caller must ask
// for the class that `script` names.
MenuParts::Made MenuParts::Button(GameObject& parent, const char* name, const char* script, const char* label, float width,
                                  float height, float x, float y, const char* cell)
{
    Made made;
    GameObject& button = Part(parent, name, x, y);
    button.SetLayer(GameData::kTouchButtonsLayer);
    auto& box = m_Level.Scene().AddComponent<BoxCollider>(button);
    box.SetSize(Vector3f(width, height, kMenuButtonDepth));
    box.SetIsTrigger(true);
    if (auto* kit = m_Level.Script<::Button>(button, kTouchUIImageName, "Button"))
        ShowFocusAsHover(*kit);
    // The node starts without neighbours; Link fills them in. A failed node is stored as null,
    // which Link skips.
    m_Nodes[&button] = m_Level.Script<NavNode>(button, kGameImageName, "NavNode");
    if (script != nullptr)
        made.script = m_Level.Script<System::Object>(button, kGameImageName, script);
    Art(button, cell, width, height);
    if (label != nullptr)
        made.label = &Label(button, label);
    made.object = &button;
    return made;
}

MenuParts::Made MenuParts::ButtonPrefab(const char* name, const char* script, const char* label, float width, float height,
                                        const char* cell)
{
    return Button(m_Holder, name, script, label, width, height, 0.0F, 0.0F, cell);
}

// The panel's exits and the controller's offPosition take the same value, so the slide out ends
// exactly where the controller parks the screen. Change them together, or the panel would jump
// between the two places.
MenuScreen* MenuParts::Screen(GameObject& holder, const char* controller, const Vector3f& offPosition)
{
    auto* panel = m_Level.Script<UIPanelBase>(holder, kTouchUIImageName, "Panel");
    if (panel != nullptr)
    {
        // Forward and back bring the panel in; both dismissals take it out.
        Slide(panel->GetTransition(kPanelEnterForward), Vector3f(0.0F, 0.0F, 0.0F), EasingKind::BackOut);
        Slide(panel->GetTransition(kPanelEnterBack), Vector3f(0.0F, 0.0F, 0.0F), EasingKind::BackOut);
        Slide(panel->GetTransition(kPanelExitForward), offPosition, EasingKind::Linear);
        Slide(panel->GetTransition(kPanelExitBack), offPosition, EasingKind::Linear);
    }
    auto* screen = m_Level.Script<MenuScreen>(holder, kGameImageName, controller);
    if (screen != nullptr)
        screen->offPosition = OrvelEngine::Vector3{offPosition.x, offPosition.y, offPosition.z};
    return screen;
}

// Differs from Screen only in its panel: the two enter transitions also lead to `offPosition`, so
// playing one does not bring the holder in.
MenuScreen* MenuParts::LeavingScreen(GameObject& holder, const char* controller, const Vector3f& offPosition)
{
    if (auto* panel = m_Level.Script<UIPanelBase>(holder, kTouchUIImageName, "Panel"))
        for (int32_t index : {kPanelEnterForward, kPanelEnterBack, kPanelExitForward, kPanelExitBack})
            Slide(panel->GetTransition(index), offPosition, EasingKind::Linear);
    auto* screen = m_Level.Script<MenuScreen>(holder, kGameImageName, controller);
    if (screen != nullptr)
        screen->offPosition = OrvelEngine::Vector3{offPosition.x, offPosition.y, offPosition.z};
    return screen;
}

// Writes one direction only; a way back needs a second call with the objects swapped. A `from`
// that Button did not make is ignored silently, and linking the same way again replaces the
// earlier target.
void MenuParts::Link(GameObject& from, Way way, GameObject& to)
{
    auto found = m_Nodes.find(&from);
    if (found == m_Nodes.end() || found->second == nullptr)
        return;
    NavNode& node = *found->second;
    const auto target = Ref<OrvelEngine::GameObject>(to);
    switch (way)
    {
        case Way::kUp: node.up = target; break;
        case Way::kDown: node.down = target; break;
        case Way::kLeft: node.left = target; break;
        case Way::kRight: node.right = target; break;
    }
}

// The height `y` goes to the art and the label, not to the popup's root, because Screen's enter
// slides take the root to the origin. With y = -3 the art stands at (0, -3, -3) and the text at
// (0, -3, -3.1), just in front of it.
GameObject& MenuParts::Popup(const char* name, const char* screenClass, const char* text, float textHeight, float width,
                             float height, float y)
{
    GameObject& popup = Prefab(name);
    Screen(popup, screenClass);
    Art(popup, "MenuPopup", width, height, 0.0F, y, -3.0F);
    Label(popup, text, textHeight, 0.0F, y, -3.1F);
    return popup;
}
