/*
 * Holds one borrowed pointer to the shop's event source, null until installed.
 */
#include "Game/Menus/ShopEventSource.h"

namespace
{
ShopEventSource* s_ShopEventSource = nullptr;
}

void SetShopEventSource(ShopEventSource* source)
{
    s_ShopEventSource = source;
}

ShopEventSource* GetShopEventSource()
{
    return s_ShopEventSource;
}
