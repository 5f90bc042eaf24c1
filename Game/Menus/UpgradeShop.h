#pragma once
// The menu's upgrade shop: the purchasable item (coins checked and taken,
// the upgrade stored, the game told), the entries of the shop's grid (owned
// look, the tap that opens the purchase screen) and the title screen's
// indicator that blinks while an upgrade is affordable. All state lives in
// the preference store; the upgrades act where the game reads their flags.
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/Input/PointerInfo.h"

class SpriteControlBase;

namespace UpgradeShop
{
// The fixed price of every upgrade, also the indicator's threshold.
constexpr int32_t kPrice = 1500;
constexpr int32_t kUpgradeCount = 10;
// The index in a name: its second '_'-separated part, in decimal. False
// (with a logged set-up error) when there is none.
bool IndexFromName(const std::string& name, int32_t& index);
std::string OwnedKey(int32_t index);
bool IsOwned(int32_t index);
} // namespace UpgradeShop

class UpgradeShopItem : public OrvelEngine::DurnexBehaviour
{
public:
    using Action = Durnex::Delegate<void()>;
    using IndexAction = Durnex::Delegate<void(int32_t)>;
    using KeyAction = Durnex::Delegate<void(int32_t, Durnex::Ref<System::String>, int32_t)>;

    Durnex::Ref<OrvelEngine::GameObject> notOwnedObject;
    Durnex::Ref<OrvelEngine::GameObject> ownedObject;
    int32_t index = 0;
    int32_t price = UpgradeShop::kPrice;

    static Durnex::Event<void(int32_t)> Purchased;
    static Durnex::Event<void(int32_t, Durnex::Ref<System::String>, int32_t)> PurchasedWithKey;
    static Durnex::Event<void()> PurchaseRefused;
    static void add_Purchased(Durnex::Ref<IndexAction> handler) { Purchased.Add(handler); }
    static void remove_Purchased(Durnex::Ref<IndexAction> handler) { Purchased.Remove(handler); }
    static void add_PurchasedWithKey(Durnex::Ref<KeyAction> handler) { PurchasedWithKey.Add(handler); }
    static void remove_PurchasedWithKey(Durnex::Ref<KeyAction> handler) { PurchasedWithKey.Remove(handler); }
    static void add_PurchaseRefused(Durnex::Ref<Action> handler) { PurchaseRefused.Add(handler); }
    static void remove_PurchaseRefused(Durnex::Ref<Action> handler) { PurchaseRefused.Remove(handler); }

    // The flag the game reads for upgrade `index`; empty outside 0..9.
    static Durnex::Ref<System::String> UpgradeKey(int32_t index);

    void Start();
    // Reached by message from the purchase button.
    void Buy();

private:
    void ShowOwned(bool owned);
};

class UpgradeShopEntry : public OrvelEngine::DurnexBehaviour
{
public:
    using Action = Durnex::Delegate<void()>;
    using IndexAction = Durnex::Delegate<void(int32_t)>;

    Durnex::Ref<OrvelEngine::Renderer> mark;
    Durnex::Ref<OrvelEngine::GameObject> nameSource;
    int32_t index = 0;
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Renderer>>> renderers;
    bool boughtNow = false;
    bool owned = false;
    int32_t focusIndex = 0;

    static Durnex::Event<void(int32_t)> Selected;
    static void add_Selected(Durnex::Ref<IndexAction> handler) { Selected.Add(handler); }
    static void remove_Selected(Durnex::Ref<IndexAction> handler) { Selected.Remove(handler); }

    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void HandleInput(POINTER_INFO& ptr);
    void ShowOwned();
    void OnPurchased(int32_t purchased);
    void OnListBroughtIn();
    void OnListChanging();
    void OnShopEntered();

private:
    void ShowAll(bool on);
    Durnex::Ref<IndexAction> m_PurchasedHandler;
    Durnex::Ref<Action> m_BroughtInHandler;
    Durnex::Ref<Action> m_ChangingHandler;
    Durnex::Ref<Action> m_EnteredHandler;
    Durnex::Ref<SpriteControlBase> m_Control;
};

class UpgradeAvailableIndicator : public OrvelEngine::DurnexBehaviour
{
public:
    using Action = Durnex::Delegate<void()>;
    using IndexAction = Durnex::Delegate<void(int32_t)>;

    int32_t coins = 0;
    bool blinking = false;
    Durnex::Ref<OrvelEngine::Renderer> renderer;
    int32_t upgradeCount = UpgradeShop::kUpgradeCount;

    void Start();
    void Refresh();
    void StopBlink();
    Durnex::Enumerator BlinkRoutine();
    void OnEnable();
    void OnDisable();

    // Whether the marker is lit in some phase of its blink: it blinks, or the
    // last refresh found an upgrade affordable and a stopped blink left it lit
    // or dark by the moment it stopped. False: dark whenever one looks.
    bool CanBeLit() const { return blinking || m_Affordable; }

private:
    void OnPurchased(int32_t) { Refresh(); }
    bool m_Affordable = false;
    Durnex::Ref<Action> m_StopHandler;
    Durnex::Ref<Action> m_RefreshHandler;
    Durnex::Ref<IndexAction> m_PurchasedHandler;
};

void ResetUpgradeShopStatics();
// The shop's events behind the menu screens' shop event source.
void InstallUpgradeShopEvents();
