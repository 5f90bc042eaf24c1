#pragma once
// Small scripts that keep the kit text on their own object showing one game
// value: the level time, the seconds left, coins, found items, the level
// number, a collectible's name, or a hint that depends on whether a game
// controller is connected. Each writes at Start and again on the event that
// changes its value, while enabled.
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/SceneClasses.h"

class BitmapText;

namespace LabelText
{
// An int32 in decimal.
std::string Number(int32_t value);
// A float in its general format: at most 7 significant digits, no
// trailing zeros.
std::string General(float value);
// A time cut down to hundredths, then in the general format, plus the unit.
std::string Time(float seconds);
} // namespace LabelText

// The family's common part: the text looked up at Start, the write, and
// the one event handler added while enabled.
class BoundLabel : public OrvelEngine::DurnexBehaviour
{
public:
    using Action = Durnex::Delegate<void()>;
    using IntAction = Durnex::Delegate<void(int32_t)>;
    using BoolAction = Durnex::Delegate<void(bool)>;

    Durnex::Ref<BitmapText> text;

    void Start();
    void OnEnable();
    void OnDisable();

protected:
    virtual void WriteAtStart() {}
    virtual void Follow(bool subscribe) { (void)subscribe; }
    // A set-up error without a kit text: logged, nothing written.
    void Write(const std::string& value);
};

class LevelTimeLabel : public BoundLabel
{
public:
    void Update();
    void OnLevelCompleted();

protected:
    void WriteAtStart() override;
    void Follow(bool subscribe) override;

private:
    Durnex::Ref<Action> m_Handler;
};

class SecondsLeftLabel : public BoundLabel
{
public:
    void OnTick();

protected:
    void WriteAtStart() override { OnTick(); }
    void Follow(bool subscribe) override;

private:
    Durnex::Ref<Action> m_Handler;
};

class ControllerTextLabel : public BoundLabel
{
public:
    Durnex::Ref<System::String> textWithoutController;
    Durnex::Ref<System::String> textWithController;
    ControllerTextLabel();
    void OnConnectionChanged(bool connected);

protected:
    void WriteAtStart() override;
    void Follow(bool subscribe) override;

private:
    Durnex::Ref<BoolAction> m_Handler;
};

class ControllerTextLabel2 : public ControllerTextLabel
{
public:
    ControllerTextLabel2();
};

class LevelNumberLabel : public BoundLabel
{
protected:
    void WriteAtStart() override;
};

class LevelTitleLabel : public BoundLabel
{
protected:
    void WriteAtStart() override;
};

class TotalCoinsLabel : public BoundLabel
{
public:
    void OnCoinsChanged(int32_t total);

protected:
    void WriteAtStart() override;
    void Follow(bool subscribe) override;

private:
    Durnex::Ref<IntAction> m_Handler;
};

class LevelCoinsLabel : public BoundLabel
{
public:
    void OnLevelCompleted();

protected:
    void WriteAtStart() override;
    void Follow(bool subscribe) override;

private:
    Durnex::Ref<Action> m_Handler;
};

class CoinsLabel : public BoundLabel
{
public:
    void OnPurchased(int32_t index);

protected:
    void WriteAtStart() override;
    void Follow(bool subscribe) override;

private:
    Durnex::Ref<IntAction> m_Handler;
};

class FoundItemsLabel : public BoundLabel
{
protected:
    void WriteAtStart() override;
};

class ItemNameLabel : public BoundLabel
{
public:
    int32_t itemIndex = 0;

protected:
    void WriteAtStart() override;
};

class BestTimeLabel : public BoundLabel
{
public:
    void OnLevelCompleted();

protected:
    void Follow(bool subscribe) override;

private:
    Durnex::Ref<Action> m_Handler;
};

class FinalTimeLabel : public BoundLabel
{
public:
    void OnLevelCompleted();

protected:
    void Follow(bool subscribe) override;

private:
    Durnex::Ref<Action> m_Handler;
};
