#pragma once
// Stand-in for the upgrade shop's static events the menu screens follow,
// under the shop's own names: UpgradeShopEntry::Selected (the upgrade's
// index) and UpgradeShopItem::PurchaseRefused. The test raises them; the
// screens subscribe through the shop event source.
#include "Game/Menus/ShopEventSource.h"

class FakeShopEvents : public ShopEventSource
{
public:
    // In static storage, where the collector sees the handler lists.
    static FakeShopEvents& Get()
    {
        static FakeShopEvents s_Fake;
        return s_Fake;
    }

    void AddSelected(const Durnex::Ref<Selected>& handler) override { m_Selected.Add(handler); }
    void RemoveSelected(const Durnex::Ref<Selected>& handler) override { m_Selected.Remove(handler); }
    void AddPurchaseRefused(const Durnex::Ref<Refused>& handler) override { m_Refused.Add(handler); }
    void RemovePurchaseRefused(const Durnex::Ref<Refused>& handler) override { m_Refused.Remove(handler); }

    // UpgradeShopEntry::Selected.
    void RaiseSelected(int32_t index) { m_Selected.Raise(index); }
    // UpgradeShopItem::PurchaseRefused.
    void RaisePurchaseRefused() { m_Refused.Raise(); }
    void Clear()
    {
        m_Selected.Clear();
        m_Refused.Clear();
    }

private:
    Durnex::Event<void(int32_t)> m_Selected;
    Durnex::Event<void()> m_Refused;
};
