#pragma once
// The menu's neighbouring scripts that the menu director fills in while it
// builds the screens: the controller-navigation links of each control, the
// level, area and bonus buttons' numbers, and the purchase screen's views.
#include "Game/Menus/MenuButtons.h"
#include "Game/Menus/MenuScreens.h"
#include "Game/Menus/NavNode.h"
