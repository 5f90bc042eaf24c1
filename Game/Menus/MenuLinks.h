#pragma once
// The menu's neighbouring scripts that the menu director fills in while it
// builds the screens: the controller-navigation links of each control, the
// level, area and bonus buttons' numbers, and the purchase screen's views.
#include <cstdint>
#include "Game/Menus/NavNode.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/GameObject.h"

class LevelButton : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t levelNumber = 0;
    Durnex::Ref<System::String> areaName;
};

class AreaButton : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t number = 0;
};

class BonusLevelButton : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t number = 0;
};

class LockedBonusButton : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t number = 0;
};

class UpgradePurchaseScreen : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::GameObject>>> upgradeViews;
};
