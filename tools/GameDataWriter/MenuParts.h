#pragma once
// The building blocks of the menus' prefabs: kit buttons (a trigger box on
// the touch buttons' layer, the kit's button, a navigation node, the menu
// script, flat-coloured art and a label in the bundle's font), kit panels
// that slide in to the screen's centre and out to their parking place,
// labels and art. Prefabs are written active under one inactive holder, so
// they never wake themselves while their clones do.
#include <cstdint>
#include <map>
#include "Runtime/Core/Math.h"
#include "tools/GameDataWriter/LevelFile.h"

class BitmapText;
class Button;
class GameFont;
class GameObject;
class MenuScreen;
class NavNode;
class SpriteRenderer;

// The kit's hover look of a focusable button, in the menu and in the
// level's pause menu: the controller navigation shows the focused control
// with it, and a frame with no pointer over the button and no focus on it
// looks as it did without.
void ShowFocusAsHover(::Button& button);

class MenuParts
{
public:
    static constexpr float kLabelHeight = 0.3F;

    MenuParts(LevelFile& level, const GameFont& font);

    LevelFile& Level() { return m_Level; }
    // The inactive holder of every prefab.
    GameObject& Holder() { return m_Holder; }
    // A prefab: an active object under the holder.
    GameObject& Prefab(const char* name);
    // A child at a local offset from its parent.
    GameObject& Part(GameObject& parent, const char* name, float x, float y, float z = 0.0F);

    // Flat-coloured art `width` x `height` on a child just behind the parent.
    void Art(GameObject& parent, const char* cell, float width, float height, float x = 0.0F, float y = 0.0F, float z = 0.05F);
    // A sprite renderer on the object itself (a marker others switch on and off).
    SpriteRenderer* Marker(GameObject& holder, const char* cell, float width, float height, bool shown);
    // A text in the bundle's font on a child in front of the parent; the child carries the text.
    GameObject& Label(GameObject& parent, const char* text, float height = kLabelHeight, float x = 0.0F, float y = 0.0F,
                      float z = -0.05F, const ColorRGBA& colour = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F));
    BitmapText* LabelText(GameObject& label) const;
    // A popup prefab: a screen of the controller class `screenClass` with the
    // popup's art of `width` x `height` centred at height `y` in front of the
    // menu and its one line of text over it.
    GameObject& Popup(const char* name, const char* screenClass, const char* text, float textHeight, float width,
                      float height, float y);

    // A kit button of `width` x `height` at a local offset from `parent`,
    // with its art, its label and a navigation node; `script` (a game
    // class, none when null) beside the kit's button.
    struct Made
    {
        GameObject* object = nullptr;
        // The game script's written instance (null without one).
        System::Object* script = nullptr;
        GameObject* label = nullptr;
        template<class T>
        T* As() const
        {
            return static_cast<T*>(script);
        }
    };
    Made Button(GameObject& parent, const char* name, const char* script, const char* label, float width, float height,
                float x = 0.0F, float y = 0.0F, const char* cell = "MenuButton");
    // The same button as a prefab of its own.
    Made ButtonPrefab(const char* name, const char* script, const char* label, float width, float height,
                      const char* cell = "MenuButton");

    // A kit panel with the screen controller `controller`: its bring-in
    // transitions slide it to the screen's centre, its dismiss transitions
    // to `offPosition`, where the controller parks it.
    MenuScreen* Screen(GameObject& holder, const char* controller, const Vector3f& offPosition = Vector3f(0.0F, 100.0F, 0.0F));
    // A kit panel with the screen controller `controller` that only ever
    // leaves: every transition takes it to `offPosition`, so it shows where
    // it was placed until its controller first hides it.
    MenuScreen* LeavingScreen(GameObject& holder, const char* controller, const Vector3f& offPosition);

    // Links `from`'s navigation node to the object `to` in one direction.
    enum class Way
    {
        kUp,
        kDown,
        kLeft,
        kRight,
    };
    void Link(GameObject& from, Way way, GameObject& to);

    template<class T>
    static Durnex::Ref<T> Ref(::Object& object)
    {
        return LevelFile::ScriptOf<T>(object);
    }

private:
    LevelFile& m_Level;
    const GameFont& m_Font;
    GameObject& m_Holder;
    // Each button's navigation node, for the links a prefab carries itself.
    std::map<GameObject*, NavNode*> m_Nodes;
    std::map<GameObject*, BitmapText*> m_Texts;
};
