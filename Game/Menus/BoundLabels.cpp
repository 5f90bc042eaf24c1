/*
 * Turns game values into text and writes them to the kit text on each label's own object. The base
 * class looks that text up in Start and then calls WriteAtStart, while OnEnable and OnDisable pass
 * true and false to Follow, where a subclass names the static event it listens to. Later writes
 * come from those handlers, or from Update in the running level time. Values are fetched from the
 * session, the timer or the saved preferences at the moment of writing, so labels hold no copy
 * that could go stale.
 */
#include "Game/Menus/BoundLabels.h"
#include <cmath>
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/LevelTimer.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/MenuSupport.h"
#include "Game/Menus/UpgradeShop.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/Text/BitmapText.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

namespace
{
using MenuSupport::LogError;
// A null string becomes empty text, so an unset field is never dereferenced.
std::string Utf8(const Ref<System::String>& value) { return value ? Durnex::StringToUtf8(value) : std::string(); }
using MenuSupport::Session;
// Callers use the result without a null check, so a timer must exist whenever a label that reads
// it writes.
Ref<LevelTimer> Timer() { return LevelTimer::get_instance(); }
using MenuSupport::FollowEvent;
} // namespace

std::string LabelText::Number(int32_t value) { return std::to_string(value); }

// The runtime's own float text, so NaN, the infinities and exponent forms
// read as the scripts' default number text does.
std::string LabelText::General(float value) { return Durnex::FormatSingle(value, nullptr); }

std::string LabelText::Time(float seconds)
{
    // Floor cuts instead of rounding: 12.349 becomes 1234.9, then 1234, then 12.34. The general
    // format drops trailing zeros, so 12.5 is not padded to two decimals.
    const float cut = std::floor(seconds * 100.0F) / 100.0F;
    return General(cut) + N::kTimeSuffix;
}

// ---- The common part ------------------------------------------------------------------------

void BoundLabel::Start()
{
    // Has to precede WriteAtStart, because Write needs the cached text.
    text = GetComponent<BitmapText>();
    WriteAtStart();
}

// Follow is virtual, so a label without an event inherits the empty version and both calls do
// nothing.
void BoundLabel::OnEnable() { Follow(true); }
void BoundLabel::OnDisable() { Follow(false); }

void BoundLabel::Write(const std::string& value)
{
    // The check runs on every write, so a label that writes from Update logs this each time.
    if (!text)
    {
        LogError("A label has no kit text on its object: \"" + value + "\" is not shown.");
        return;
    }
    text->SetText(value);
}

// ---- Members --------------------------------------------------------------------------------

void LevelTimeLabel::WriteAtStart() { Write(LabelText::General(Timer()->GetElapsed())); }
// Replaces the start text, which is the elapsed value without the cut or the unit.
void LevelTimeLabel::Update() { Write(LabelText::Time(Timer()->GetElapsed())); }
void LevelTimeLabel::OnLevelCompleted() { Write(LabelText::Time(Timer()->get_FinalTime())); }
void LevelTimeLabel::Follow(bool subscribe)
{
    // The same m_Handler slot serves both directions, so the delegate added on enable can be found
    // again on disable.
    FollowEvent<Action, &LevelTimeLabel::OnLevelCompleted>(LevelSession::LevelCompleted, m_Handler, this, subscribe);
}

// Tick carries no value, so the count is read from the timer. WriteAtStart calls this too.
void SecondsLeftLabel::OnTick() { Write(LabelText::Number(Timer()->get_SecondsLeft())); }
void SecondsLeftLabel::Follow(bool subscribe)
{
    FollowEvent<Action, &SecondsLeftLabel::OnTick>(LevelTimer::Tick, m_Handler, this, subscribe);
}

ControllerTextLabel::ControllerTextLabel()
{
    textWithoutController = Durnex::NewString(N::kNoControllerText);
    textWithController = Durnex::NewString(N::kControllerText);
}

ControllerTextLabel2::ControllerTextLabel2()
{
    // The base constructor has already set both strings; these replace them, and the event
    // handling is inherited unchanged.
    textWithoutController = Durnex::NewString(N::kNoControllerText2);
    textWithController = Durnex::NewString(N::kControllerText2);
}

// Whatever the controller state: the watcher's next report corrects it.
void ControllerTextLabel::WriteAtStart() { Write(Utf8(textWithoutController)); }
void ControllerTextLabel::OnConnectionChanged(bool connected)
{
    Write(Utf8(connected ? textWithController : textWithoutController));
}
void ControllerTextLabel::Follow(bool subscribe)
{
    FollowEvent<BoolAction, &ControllerTextLabel::OnConnectionChanged>(ControllerWatcher::ConnectionChanged, m_Handler, this,
                                                                    subscribe);
}

void LevelNumberLabel::WriteAtStart()
{
    Write(N::kLevelNumberPrefix + LabelText::Number(Session()->get_LevelNumber()) + N::kLevelNumberSuffix);
}

void LevelTitleLabel::WriteAtStart() { Write(N::kLevelTitlePrefix + LabelText::Number(Session()->get_LevelNumber())); }

void TotalCoinsLabel::WriteAtStart() { Write(LabelText::Number(Session()->GetTotalCoins())); }
// Uses the total carried by the event, whereas the start text asks the session.
void TotalCoinsLabel::OnCoinsChanged(int32_t total) { Write(LabelText::Number(total)); }
void TotalCoinsLabel::Follow(bool subscribe)
{
    FollowEvent<IntAction, &TotalCoinsLabel::OnCoinsChanged>(LevelSession::CoinsChanged, m_Handler, this, subscribe);
}

void LevelCoinsLabel::WriteAtStart() { Write(N::kLevelCoinsPlaceholder); }
// Until this runs the placeholder stays up.
void LevelCoinsLabel::OnLevelCompleted() { Write(LabelText::Number(Session()->get_SessionCoins())); }
void LevelCoinsLabel::Follow(bool subscribe)
{
    FollowEvent<Action, &LevelCoinsLabel::OnLevelCompleted>(LevelSession::LevelCompleted, m_Handler, this, subscribe);
}

void CoinsLabel::WriteAtStart() { Write(LabelText::Number(PrefsStore::GetInt(N::kCoinsKey, 0))); }
// The index is ignored and the stored balance read again, so the new balance must be saved before
// Purchased is raised.
void CoinsLabel::OnPurchased(int32_t) { WriteAtStart(); }
void CoinsLabel::Follow(bool subscribe)
{
    FollowEvent<IntAction, &CoinsLabel::OnPurchased>(UpgradeShopItem::Purchased, m_Handler, this, subscribe);
}

void FoundItemsLabel::WriteAtStart() { Write(LabelText::Number(PrefsStore::GetInt(N::kItemsFoundKey, 0))); }

void ItemNameLabel::WriteAtStart()
{
    Ref<LevelSession::Records> items = Session()->get_Items();
    // The order matters: the array is tested before its length, and the bounds before the element.
    // With 3 items, 0 to 2 can pass, while -1 and 3 are logged and the text stays as it was.
    if (!items || itemIndex < 0 || itemIndex >= items->Length() || !(*items)[itemIndex])
    {
        LogError("An item name label names item " + std::to_string(itemIndex) + ", which the level does not have.");
        return;
    }
    Write(Utf8((*items)[itemIndex]->name));
}

// Nothing is written at Start, so the object's existing text remains until completion. A new
// record shows only if the best time is updated before this handler runs.
void BestTimeLabel::OnLevelCompleted() { Write(LabelText::Time(LevelTimer::GetBestTime())); }
void BestTimeLabel::Follow(bool subscribe)
{
    FollowEvent<Action, &BestTimeLabel::OnLevelCompleted>(LevelSession::LevelCompleted, m_Handler, this, subscribe);
}

void FinalTimeLabel::OnLevelCompleted() { Write(LabelText::Time(Timer()->get_FinalTime())); }
void FinalTimeLabel::Follow(bool subscribe)
{
    FollowEvent<Action, &FinalTimeLabel::OnLevelCompleted>(LevelSession::LevelCompleted, m_Handler, this, subscribe);
}
