#include "Game/Menus/ShopEventSource.h"

namespace
{
ShopEventSource* s_Source = nullptr;
}

void SetShopEventSource(ShopEventSource* source)
{
    s_Source = source;
}

ShopEventSource* GetShopEventSource()
{
    return s_Source;
}
