/*
 * Lays out GUI controls automatically by running the same script calls over several events. At the
 * layout event the Open, Begin and Reserve calls build a tree of groups and cells; RunLayout or
 * RunScreenLayout then measures and places it; later events walk the stored tree in the same order
 * and hand out the placed rectangles. The shared working state, current, holds the innermost open
 * group, the stack of open groups and the free areas, and is loaded from a per-id table when a
 * layout begins. Calls must therefore match between events, and every opened group must be closed.
 */
#include "ScriptAPI/GUILayoutUtility.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/LayoutCell.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
using StateTable = System::Collections::Generic::Dictionary<int32_t, Ref<LayoutState>>;
// Screen layouts and window layouts have a table each, so an instance id and a window id with the
// same number don't share a tree.
Ref<StateTable> GUILayoutUtility::layoutsById;
Ref<StateTable> GUILayoutUtility::windowLayoutsById;
// The working copy that the calls act on. Its members refer to the same objects as those of the
// selected stored state, but its top group moves with the nesting while the stored one remains the
// root.
Ref<LayoutState> GUILayoutUtility::current;
// Handed out at layout events, when no cell has been placed yet, and at used events, when no cell
// is read. Callers must not take it for a real position.
Rect GUILayoutUtility::placeholderRect{0, 0, 1, 1};

namespace LayoutCalls
{
SCRIPT_CALL_SLOT ScriptCall<Rect(int32_t)> s_GetWindowRect("OrvelEngine.GUILayoutUtility::Internal_GetWindowRect(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(int32_t, Rect*)> s_MoveWindow(
    "OrvelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,OrvelEngine.Rect&)");
} // namespace LayoutCalls

namespace
{
// The state found last: each pass selects the same state several times
// (BeginGUI, BeginLayout, EndGUI). It holds while its table is the same
// table of the same making and unchanged since (states are only ever
// added, and an added one changes the table's version).
struct SelectedState
{
    // Only compared with the table being asked for, never followed.
    const StateTable* table = nullptr;
    // Tells a table from a later one that happens to be made at the same address.
    uint32_t making = 0;
    int32_t version = 0;
    int32_t id = 0;
    // A plain pointer is enough, because the table that the entry was found in still refers to the
    // state for as long as the entry is valid.
    LayoutState* state = nullptr;
};
SelectedState s_LastSelected;
uint32_t s_TablesMade = 0;

// The three objects are made together, so testing the first one covers them all. Any path that
// uses the tables or the working state must come through here first.
void MakeTables()
{
    if (GUILayoutUtility::layoutsById.Get() != nullptr)
        return;
    GUILayoutUtility::layoutsById = Durnex::New<StateTable>();
    GUILayoutUtility::windowLayoutsById = Durnex::New<StateTable>();
    GUILayoutUtility::current = Durnex::New<LayoutState>();
    ++s_TablesMade;
}

// Raises an error when there is no current event, so the layout calls that ask for the type can't
// run outside event handling.
EventType CurrentType()
{
    Ref<Event> event = Event::get_current();
    if (event.Get() == nullptr)
        Durnex::ThrowNullReferenceException("There is no current GUI event.");
    return event->get_type();
}

Ref<LayoutState> Current()
{
    MakeTables();
    return GUILayoutUtility::current;
}

// Layout and used events build the tree; the others read it.
bool BuildsTree(EventType type)
{
    // A used event counts as building because the cells reserved during it are not read, which
    // leaves the read position of the stored tree behind the calls. Opening a new group avoids
    // taking a cell that belongs to another call.
    return type == EventType::Layout || type == EventType::Used;
}

void AddToTop(const Ref<LayoutCell>& cell)
{
    Current()->topGroup->AddCell(cell);
}

// The root or free-area group a state starts a layout event with: the one
// it had, reset to what a new group is (its tree of the last layout event
// is dropped), so that a layout pass makes nothing on the collected heap
// for either; a new one the first time.
Ref<LayoutCellGroup> RenewedGroup(const Ref<LayoutCellGroup>& previous)
{
    // The class must match exactly: an object of a derived class, such as a scroll group, is
    // replaced by a plain group and not reused.
    if (previous.Get() == nullptr || Durnex::ObjectClass(previous.Get()) != Durnex::ClassOf<LayoutCellGroup>())
        return Durnex::New<LayoutCellGroup>();
    previous->ResetAsNew();
    return previous;
}

// Starts a fresh tree for the state at the layout event; other events take
// the stored one as it stands.
void BeginTree(const Ref<LayoutState>& state, const Ref<GUIStyle>* windowStyle, int32_t windowNumber,
               const Ref<LayoutRuleArray>& rules)
{
    // Already made at this point, since both callers run SelectLayoutState to get the state
    // argument.
    const Ref<LayoutState> current = GUILayoutUtility::current;
    if (CurrentType() == EventType::Layout)
    {
        Ref<LayoutCellGroup> root = RenewedGroup(state->topGroup);
        // A null style pointer marks a screen layout. Such a root gets no window number here, and
        // RunLayout recognises it by the number -1.
        if (windowStyle != nullptr)
        {
            root->set_cellStyle(*windowStyle);
            root->windowNumber = windowNumber;
            if (rules.Get() != nullptr)
                root->TakeRules(rules);
        }
        // Stored in both places: the calls of this pass work through current, while later events
        // find the finished tree through the stored state.
        current->topGroup = state->topGroup = root;
        // SelectLayoutState made this the stored state's own stack, so clearing it also drops
        // groups left open by an earlier pass. The root pushed next stays at the bottom, and later
        // events rely on finding it there.
        current->openGroups->Clear();
        current->openGroups->Push(root);
        current->freeGroups = state->freeGroups = RenewedGroup(state->freeGroups);
    }
    else
    {
        current->topGroup = state->topGroup;
        current->openGroups = state->openGroups;
        current->freeGroups = state->freeGroups;
    }
}

float ClampedTo(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
float Smaller(float a, float b)
{
    return a < b ? a : b;
}

// Widths are measured and placed before heights, because the height of a wrapping cell depends on
// the width it was given. On a screen 800 wide, a root with a maximum width of 300 gets 300, or
// the whole 800 when fullScreen is set.
void LayoutScreenRoot(const Ref<LayoutCellGroup>& root, bool fullScreen)
{
    const float width = static_cast<float>(Screen::get_width());
    const float height = static_cast<float>(Screen::get_height());
    root->MeasureWidth();
    root->PlaceHorizontally(0, fullScreen ? width : Smaller(width, root->maximumWidth));
    root->MeasureHeight();
    root->PlaceVertically(0, fullScreen ? height : Smaller(height, root->maximumHeight));
}

// A plain cell among the free areas raises a cast error here before any group-only field of it
// could be read.
Ref<LayoutCellGroup> GroupAt(const Ref<LayoutCellGroup>& group, int32_t index)
{
    Ref<LayoutCellGroup> child = Durnex::As<LayoutCellGroup>(group->cells->get_Item(index));
    if (child.Get() == nullptr)
        Durnex::ThrowInvalidCastException();
    return child;
}

// The group the layout event made at this place, for an event that reads
// the tree: it must be a group of the very kind this event opens (a row
// read back as a scroll area, or the reverse, would be laid out and drawn
// as the other), else the calls of the two passes differ.
Ref<LayoutCellGroup> TakeGroupOfKind(const Ref<LayoutCellGroup>& parent, const Ref<System::Type>& groupClass,
                                     const char* place, EventType type)
{
    // Taking the next cell also moves the parent's read position on, so this must run exactly once
    // for each group opened.
    Ref<LayoutCell> next = parent->NextCell();
    Ref<LayoutCellGroup> group = Durnex::As<LayoutCellGroup>(next);
    if (group.Get() == nullptr)
        Durnex::ThrowArgumentException("The layout's next %s is not a group: the GUI calls of this event "
                                       "differ from those of the layout event (event type %d).",
                                       place, static_cast<int32_t>(type));
    Durnex::Class* wanted = Durnex::ClassFromTypeObject(groupClass.Get());
    Durnex::Class* made = Durnex::ObjectClass(group.Get());
    // The cast above isn't enough, since a scroll group derives from LayoutCellGroup and would
    // pass for a row. A null wanted class never matches either, and is named as such in the
    // message.
    if (made != wanted)
        Durnex::ThrowArgumentException("The layout's next %s is a %s where this event opens a %s: the GUI calls of "
                                       "this event differ from those of the layout event (event type %d).",
                                       place, Durnex::ClassName(made), wanted != nullptr ? Durnex::ClassName(wanted) : "null class",
                                       static_cast<int32_t>(type));
    return group;
}

// Closes the innermost open group for the End call named. The root group
// at the bottom of the stack is no Begin call's to close: an End without
// its Begin logs which call it was and raises the empty-stack error of the
// stack it would have emptied, keeping the root for the rest of the pass.
void CloseGroup(const char* endCall, const char* beginCall)
{
    const Ref<LayoutState> state = Current();
    // One entry means that only the root is left. After BeginRow the count is 2 and EndRow brings
    // it back to 1; a second EndRow stops here.
    if (state->openGroups->get_Count() <= 1)
    {
        const std::string text = std::string("GUILayoutUtility.") + endCall + " has no matching " + beginCall +
                                 ": no group of the automatic layout is open. Every End call must close a group "
                                 "that its Begin call opened in the same pass.";
        Debug::WriteError(Ref<System::Object>(Durnex::NewString(text.c_str()).Get()));
        Durnex::ThrowInvalidOperationException("Stack empty.");
    }
    state->openGroups->Pop();
    // The top group must always be the top of the stack, so the parent takes over again and
    // receives the cells that follow.
    state->topGroup = Durnex::Cast<LayoutCellGroup>(state->openGroups->Peek());
}

void CloseScrollArea(bool handleScrollWheel, const char* endCall)
{
    // The group is closed first, so an End call without its Begin raises its error before any
    // scroll view is closed.
    CloseGroup(endCall, "BeginScrollArea");
    GUI::CloseScrollView(handleScrollWheel);
}

// Shared by rows and columns, which differ only in the direction flag. The flag is set at every
// event, since AddSpace and AddFiller read it from the open group.
void BeginStack(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules, bool vertically)
{
    Ref<LayoutCellGroup> group = GUILayoutUtility::OpenGroup(style, rules, Durnex::TypeOf<LayoutCellGroup>());
    group->stacksVertically = vertically;
    // Compared by identity with the shared empty style and content. A box is drawn when either one
    // differs, so a plain BeginRow or BeginColumn draws nothing.
    if (style.Get() != GUIStyle::get_none().Get() || content.Get() != GUIContent::get_none().Get())
        GUI::DrawBox(group->placedRect, content, style);
}
} // namespace

// Finds the state for the id, or makes and stores an empty one the first time, and points the
// working state at its members. The remembered selection spares the table lookup when the same id
// is asked for again.
Ref<LayoutState> GUILayoutUtility::SelectLayoutState(int32_t instanceId, bool isWindow)
{
    MakeTables();
    const Ref<StateTable>& table = isWindow ? windowLayoutsById : layoutsById;
    Ref<LayoutState> state;
    SelectedState& last = s_LastSelected;
    if (last.table == table.Get() && last.making == s_TablesMade && last.version == table->_version && last.id == instanceId)
        state = last.state;
    else
    {
        if (!table->TryGetValue(instanceId, state))
        {
            state = Durnex::New<LayoutState>();
            table->Add(instanceId, state);
        }
        // The version is read after the possible Add, so a state that was just added is already
        // valid for the next call.
        last = SelectedState{table.Get(), s_TablesMade, table->_version, instanceId, state.Get()};
    }
    // Also undoes any nesting from the previous selection: the working top group starts again at
    // the root of this state.
    current->topGroup = state->topGroup;
    current->openGroups = state->openGroups;
    current->freeGroups = state->freeGroups;
    return state;
}

void GUILayoutUtility::BeginLayout(int32_t instanceId)
{
    BeginTree(SelectLayoutState(instanceId, false), nullptr, -1, nullptr);
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowId, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    // The window id serves twice, as the key of the stored state and as the number by which the
    // root's window is later found and moved.
    BeginTree(SelectLayoutState(windowId, true), &style, windowId, rules);
}

// Makes a group from a class known only at run time. The class is checked before anything is
// allocated, because the new object is cast without a further check.
Ref<LayoutCellGroup> GUILayoutUtility::CreateGroupOfKind(Ref<System::Type> groupType)
{
    Durnex::Class* groupClass = Durnex::ClassFromTypeObject(groupType.Get());
    if (groupClass == nullptr || !Durnex::ClassDerivesFrom(groupClass, Durnex::ClassOf<LayoutCellGroup>()))
        Durnex::ThrowArgumentException("A layout group must be a LayoutCellGroup or derive from it.");
    Ref<LayoutCellGroup> group(static_cast<LayoutCellGroup*>(Durnex::NewObject(groupClass)));
    if (group.Get() == nullptr)
        Durnex::ThrowArgumentException("The layout group's class could not be made.");
    System::Object* exception = nullptr;
    // Allocation and construction are separate steps here. An exception from the constructor is
    // caught in the variable and raised again below, so a half-built group is never returned.
    Durnex::RunDefaultConstructor(group.Get(), &exception);
    if (exception != nullptr)
        Durnex::Raise(static_cast<System::Exception*>(exception));
    return group;
}

// Makes the group and adds it to the open one when building, or takes the group stored at this
// place when reading. Either way it becomes the innermost group until the matching End call.
Ref<LayoutCellGroup> GUILayoutUtility::OpenGroup(Ref<GUIStyle> style, Ref<LayoutRuleArray> rules, Ref<System::Type> groupClass)
{
    const Ref<LayoutState> state = Current();
    const EventType type = CurrentType();
    Ref<LayoutCellGroup> group;
    if (BuildsTree(type))
    {
        group = CreateGroupOfKind(groupClass);
        group->set_cellStyle(style);
        if (rules.Get() != nullptr)
            group->TakeRules(rules);
        // Must come before the top group changes below, as the new group belongs to its parent.
        state->topGroup->AddCell(group);
    }
    else
    {
        group = TakeGroupOfKind(state->topGroup, groupClass, "cell", type);
        // Makes the calls inside the group read from its first cell.
        group->RewindCells();
    }
    state->openGroups->Push(group);
    state->topGroup = group;
    return group;
}

// Works like OpenGroup, except that the group joins the free areas and not the open group. It
// takes no room among the surrounding cells and is laid out on its own by LayoutWindowGroups, yet
// cells reserved while it is open still go into it.
Ref<LayoutCellGroup> GUILayoutUtility::OpenArea(Ref<GUIStyle> style, Ref<System::Type> groupClass)
{
    const Ref<LayoutState> state = Current();
    const EventType type = CurrentType();
    Ref<LayoutCellGroup> group;
    if (BuildsTree(type))
    {
        group = CreateGroupOfKind(groupClass);
        group->set_cellStyle(style);
        state->freeGroups->AddCell(group);
    }
    else
    {
        group = TakeGroupOfKind(state->freeGroups, groupClass, "area", type);
        group->RewindCells();
    }
    state->openGroups->Push(group);
    state->topGroup = group;
    return group;
}

void GUILayoutUtility::BeginFixedAreaWithContent(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::RequireOnGUI();
    Ref<LayoutCellGroup> area = OpenArea(style, Durnex::TypeOf<LayoutCellGroup>());
    if (CurrentType() == EventType::Layout)
    {
        area->originAtZero = true;
        // Equal limits fix the size: LayoutOneGroup saves them before measuring, so contents that
        // ask for 450 in an area 300 wide still get 300. The x and y set below are where it then
        // places the area.
        area->minimumWidth = area->maximumWidth = screenRect.width;
        area->minimumHeight = area->maximumHeight = screenRect.height;
        const Rect previous = area->placedRect;
        area->placedRect = Rect::FromMinMax(screenRect.x, screenRect.y, previous.x + previous.width,
                                            previous.y + previous.height);
    }
    // Runs at every event and pushes a clip that EndFixedArea pops. The placed rectangle has its
    // final size only after the layout has run.
    GUI::PushGroup(area->placedRect, content, style);
}

void GUILayoutUtility::BeginFixedArea(Rect screenRect)
{
    BeginFixedAreaWithContent(screenRect, GUIContent::get_none(), GUIStyle::get_none());
}

void GUILayoutUtility::EndFixedArea()
{
    GUIUtility::RequireOnGUI();
    if (CurrentType() == EventType::Used)
        return;
    // Closing the group comes before the pop, so an unmatched End raises its error and leaves the
    // clip stack alone.
    CloseGroup("EndFixedArea", "BeginFixedArea");
    GUIClip::Pop();
}

Vector2 GUILayoutUtility::BeginScrollAreaFull(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              Ref<GUIStyle> horizontalBar, Ref<GUIStyle> verticalBar, Ref<GUIStyle> background,
                                              Ref<LayoutRuleArray> rules)
{
    GUIUtility::RequireOnGUI();
    // No rules are passed on here. They are applied further down, after the defaults have been
    // set.
    Ref<LayoutScrollGroup> area =
        Durnex::Cast<LayoutScrollGroup>(OpenGroup(background, nullptr, Durnex::TypeOf<LayoutScrollGroup>()));
    if (CurrentType() == EventType::Layout)
    {
        area->horizontalBarStyle = horizontalBar;
        area->verticalBarStyle = verticalBar;
        area->originAtZero = true;
        area->stacksVertically = true;
        // The area stretches both ways by default. The caller's rules are taken after this and can
        // replace these values; in the other order the defaults would overwrite them.
        area->widthStretch = area->heightStretch = 1;
        area->showsVerticalBar = alwaysShowVertical;
        area->showsHorizontalBar = alwaysShowHorizontal;
        area->TakeRules(rules);
    }
    // The view is opened at layout events too, because the End call closes one at every event. The
    // inner size comes from the group, so the scroll range follows what the layout measured for
    // the contents.
    return GUI::OpenScrollView(area->placedRect, scrollPosition, Rect{0, 0, area->viewWidth, area->viewHeight},
                               alwaysShowHorizontal, alwaysShowVertical, horizontalBar, verticalBar, background);
}

Vector2 GUILayoutUtility::BeginScrollArea(Vector2 scrollPosition, Ref<LayoutRuleArray> rules)
{
    Ref<GUISkin> skin = GUI::get_activeSkin();
    if (skin.Get() == nullptr)
        Durnex::ThrowNullReferenceException("There is no current GUI skin.");
    // Neither bar is forced to show, and all three styles come from the active skin.
    return BeginScrollAreaFull(scrollPosition, false, false, skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(),
                               skin->get_scrollView(), rules);
}

void GUILayoutUtility::EndScrollAreaWheel(bool handleScrollWheel)
{
    CloseScrollArea(handleScrollWheel, "EndScrollAreaWheel");
}

void GUILayoutUtility::EndScrollArea()
{
    // Does the same as EndScrollAreaWheel(true), but passes its own name so that an error names
    // the call the script made.
    CloseScrollArea(true, "EndScrollArea");
}

void GUILayoutUtility::EndLayoutGroup()
{
    CloseGroup("EndLayoutGroup", "OpenGroup or OpenArea");
}

void GUILayoutUtility::EndRow()
{
    CloseGroup("EndRow", "BeginRow");
}

void GUILayoutUtility::EndColumn()
{
    CloseGroup("EndColumn", "BeginColumn");
}

// At the layout event it adds a cell and returns the placeholder; at a used event it only returns
// the placeholder; at the others it takes the next cell's rectangle. Each call outside those two
// events uses up one cell, so a skipped or extra call shifts the rectangles of all that follow in
// the group.
Rect GUILayoutUtility::ReserveRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    GUIUtility::RequireOnGUI();
    const EventType type = CurrentType();
    if (type == EventType::Layout)
    {
        // Wrapping content has no height until its width is settled, so its cell keeps the content
        // to measure later. Otherwise the size is known now: a content of 80 by 20 gets 80 and 20
        // as both minimum and maximum.
        if (style->get_isHeightDependantOnWidth())
            AddToTop(Durnex::New<LayoutWrapCell>(style, content, rules));
        else
        {
            const Vector2 size = style->CalcSize(content);
            AddToTop(Durnex::New<LayoutCell>(size.x, size.x, size.y, size.y, style, rules));
        }
        return placeholderRect;
    }
    if (type == EventType::Used)
        return placeholderRect;
    return Current()->topGroup->NextCell()->placedRect;
}

// The same three cases as ReserveRect, but the caller supplies the limits and no content is
// measured.
Rect GUILayoutUtility::ReserveRangeRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                        Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    const EventType type = CurrentType();
    if (type == EventType::Layout)
    {
        AddToTop(Durnex::New<LayoutCell>(minWidth, maxWidth, minHeight, maxHeight, style, rules));
        return placeholderRect;
    }
    if (type == EventType::Used)
        return placeholderRect;
    return Current()->topGroup->NextCell()->placedRect;
}

Rect GUILayoutUtility::ReserveSizedRect(float width, float height, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    return ReserveRangeRect(width, width, height, height, style, rules);
}

// Places the tree that the layout event built. A screen root gets no more than its own maximum
// size, a window's root goes through LayoutOneGroup, and the free areas follow in both cases.
void GUILayoutUtility::RunLayout()
{
    const Ref<LayoutState> state = Current();
    if (state->topGroup->windowNumber == -1)
        LayoutScreenRoot(state->topGroup, false);
    else
        LayoutOneGroup(state->topGroup);
    LayoutWindowGroups(state->freeGroups);
}

// Differs from RunLayout in giving the root the whole screen, even where its maximum size is
// smaller.
void GUILayoutUtility::RunScreenLayout()
{
    const Ref<LayoutState> state = Current();
    LayoutScreenRoot(state->topGroup, true);
    LayoutWindowGroups(state->freeGroups);
}

void GUILayoutUtility::LayoutWindowGroups(Ref<LayoutCellGroup> freeGroups)
{
    for (int32_t i = 0; i < freeGroups->cells->get_Count(); ++i)
        LayoutOneGroup(GroupAt(freeGroups, i));
    // The next event must find the first area first, since OpenArea takes the areas in the order
    // they were opened.
    freeGroups->RewindCells();
}

// A group marked as a window's top is fitted to its window, and the window is then moved to the
// result. Any other group keeps its position and takes its measured maximum size, held within the
// limits it had before measuring.
void GUILayoutUtility::LayoutOneGroup(Ref<LayoutCellGroup> group)
{
    if (group->isWindowTop)
    {
        group->MeasureWidth();
        const Rect window = Internal_GetWindowRect(group->windowNumber);
        // The window keeps its width where the contents allow it: with limits of 200 and 400, a
        // window 150 wide grows to 200 and one 300 wide stays as it is.
        group->PlaceHorizontally(window.x, ClampedTo(window.width, group->minimumWidth, group->maximumWidth));
        group->MeasureHeight();
        group->PlaceVertically(window.y, ClampedTo(window.height, group->minimumHeight, group->maximumHeight));
        Internal_MoveWindow(group->windowNumber, group->placedRect);
        return;
    }
    // Saved first because the clamp needs the limits set from outside, while measuring provides
    // the new maximum that is read afterwards. The heights below are handled the same way.
    const float minWidth = group->minimumWidth, maxWidth = group->maximumWidth;
    group->MeasureWidth();
    group->PlaceHorizontally(group->placedRect.x, ClampedTo(group->maximumWidth, minWidth, maxWidth));
    const float minHeight = group->minimumHeight, maxHeight = group->maximumHeight;
    group->MeasureHeight();
    group->PlaceVertically(group->placedRect.y, ClampedTo(group->maximumHeight, minHeight, maxHeight));
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowId, Rect rect)
{
    LayoutCalls::s_MoveWindow(windowId, &rect);
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowId)
{
    return LayoutCalls::s_GetWindowRect(windowId);
}

// The space runs along the open group's direction and has no size across it: 12 pixels reserve 0
// by 12 in a column and 12 by 0 in a row. The returned rectangle is ignored, but the call is
// needed at every event so that reading moves past the spacer's cell.
void GUILayoutUtility::AddSpace(float pixels)
{
    const bool column = Current()->topGroup->stacksVertically;
    Ref<LayoutRuleArray> rules = LayoutRuleArray::New(1);
    (*rules)[0] = column ? GUILayoutControls::ExactHeight(pixels) : GUILayoutControls::ExactWidth(pixels);
    if (column)
        ReserveSizedRect(0, pixels, get_spacerStyle(), rules);
    else
        ReserveSizedRect(pixels, 0, get_spacerStyle(), rules);
}

// Reserves a cell of zero size whose grow rule lets it take up free room along the group's
// direction. Like AddSpace, it must run at every event to keep the reading in step.
void GUILayoutUtility::AddFiller()
{
    const bool column = Current()->topGroup->stacksVertically;
    Ref<LayoutRuleArray> rules = LayoutRuleArray::New(1);
    Ref<LayoutRule> rule = column ? GUILayoutControls::GrowHeight(true) : GUILayoutControls::GrowWidth(true);
    // Replaces the value that the rule was made with, as a boxed 32-bit integer; the kind of rule
    // stays as it was.
    rule->value = Durnex::Box<int32_t>(10000);
    (*rules)[0] = rule;
    ReserveSizedRect(0, 0, get_spacerStyle(), rules);
}

void GUILayoutUtility::BeginRowWithContent(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    BeginStack(content, style, rules, false);
}

void GUILayoutUtility::BeginRow(Ref<LayoutRuleArray> rules)
{
    BeginRowWithContent(GUIContent::get_none(), GUIStyle::get_none(), rules);
}

void GUILayoutUtility::BeginRowWithStyle(Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    // A style other than the shared empty one makes BeginStack draw a box behind the row, even
    // without content.
    BeginRowWithContent(GUIContent::get_none(), style, rules);
}

void GUILayoutUtility::BeginColumnWithContent(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutRuleArray> rules)
{
    BeginStack(content, style, rules, true);
}

void GUILayoutUtility::BeginColumn(Ref<LayoutRuleArray> rules)
{
    BeginColumnWithContent(GUIContent::get_none(), GUIStyle::get_none(), rules);
}

void RegisterLayoutUtilityClass(Durnex::Image* image)
{
    using namespace Durnex;
    // One set of options shared by the static fields below, which marks them private on the script
    // side.
    const MemberOptions hidden{.flags = kFieldPrivate};
    ClassBuilder<StaticClass>(image, "OrvelEngine", "GUILayoutUtility")
        .StaticField("layoutsById", &GUILayoutUtility::layoutsById, hidden)
        .StaticField("windowLayoutsById", &GUILayoutUtility::windowLayoutsById, hidden)
        .StaticField("current", &GUILayoutUtility::current, hidden)
        .StaticField("placeholderRect", &GUILayoutUtility::placeholderRect, hidden)
        .StaticField("spacerStyle", &GUILayoutUtility::s_SpacerStyle, hidden)
        .Method<&GUILayoutUtility::SelectLayoutState>("SelectLayoutState")
        .Method<&GUILayoutUtility::BeginLayout>("BeginLayout")
        .Method<&GUILayoutUtility::BeginWindowLayout>("BeginWindowLayout")
        .Method<&GUILayoutUtility::OpenGroup>("OpenGroup")
        .Method<&GUILayoutUtility::OpenArea>("OpenArea")
        .Method<&GUILayoutUtility::CreateGroupOfKind>("CreateGroupOfKind")
        .Method<&GUILayoutUtility::EndLayoutGroup>("EndLayoutGroup")
        .Method<&GUILayoutUtility::ReserveRect>("ReserveRect")
        .Method<&GUILayoutUtility::ReserveSizedRect>("ReserveSizedRect")
        .Method<&GUILayoutUtility::ReserveRangeRect>("ReserveRangeRect")
        .Method<&GUILayoutUtility::RunLayout>("RunLayout")
        .Method<&GUILayoutUtility::RunScreenLayout>("RunScreenLayout")
        .Method<&GUILayoutUtility::LayoutWindowGroups>("LayoutWindowGroups")
        .Method<&GUILayoutUtility::LayoutOneGroup>("LayoutOneGroup")
        .Method<&GUILayoutUtility::Internal_MoveWindow>("Internal_MoveWindow")
        .Method<&GUILayoutUtility::AddSpace>("AddSpace")
        .Method<&GUILayoutUtility::AddFiller>("AddFiller")
        .Method<&GUILayoutUtility::BeginRowWithContent>("BeginRowWithContent")
        .Method<&GUILayoutUtility::BeginRow>("BeginRow")
        .Method<&GUILayoutUtility::BeginRowWithStyle>("BeginRowWithStyle")
        .Method<&GUILayoutUtility::BeginColumnWithContent>("BeginColumnWithContent")
        .Method<&GUILayoutUtility::BeginColumn>("BeginColumn")
        .Method<&GUILayoutUtility::EndRow>("EndRow")
        .Method<&GUILayoutUtility::EndColumn>("EndColumn")
        .Method<&GUILayoutUtility::BeginFixedAreaWithContent>("BeginFixedAreaWithContent")
        .Method<&GUILayoutUtility::BeginFixedArea>("BeginFixedArea")
        .Method<&GUILayoutUtility::EndFixedArea>("EndFixedArea")
        .Method<&GUILayoutUtility::BeginScrollAreaFull>("BeginScrollAreaFull")
        .Method<&GUILayoutUtility::BeginScrollArea>("BeginScrollArea")
        .Method<&GUILayoutUtility::EndScrollAreaWheel>("EndScrollAreaWheel")
        .Method<&GUILayoutUtility::EndScrollArea>("EndScrollArea")
        .Method<&GUILayoutUtility::get_spacerStyle>("get_spacerStyle")
        .Build();
}
} // namespace OrvelEngine
