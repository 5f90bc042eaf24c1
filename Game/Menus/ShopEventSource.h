#pragma once
// The upgrade shop's static events the menu screens follow: an entry chosen
// (UpgradeShopEntry::Selected, with the upgrade's index) and a purchase
// refused (UpgradeShopItem::PurchaseRefused). The shop installs its source
// when it exists; until then nothing is subscribed and nothing is raised.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptDelegate.h"

class ShopEventSource
{
public:
    using Selected = Durnex::Delegate<void(int32_t)>;
    using Refused = Durnex::Delegate<void()>;
    virtual ~ShopEventSource() = default;
    virtual void AddSelected(const Durnex::Ref<Selected>& handler) = 0;
    virtual void RemoveSelected(const Durnex::Ref<Selected>& handler) = 0;
    virtual void AddPurchaseRefused(const Durnex::Ref<Refused>& handler) = 0;
    virtual void RemovePurchaseRefused(const Durnex::Ref<Refused>& handler) = 0;
};

void SetShopEventSource(ShopEventSource* source);
ShopEventSource* GetShopEventSource();
