#pragma once
#include <cstdint>
#include <limits>
#include "Runtime/Core/Containers.h"

class GUIState;

// The process's control-id counter and the control that owns the pointer.
// Made with the first GUI state and kept for the process.
struct GUIIDState
{
    // The next id handed out; ids only grow.
    int32_t nextId = 1;
    // 0 = no control owns the pointer.
    int32_t hotControl = 0;
    // Whether drawn controls may show their hover look.
    uint8_t hoverAllowed = 1;

    // Hands out nextId. After the largest int32 the count starts again at 1:
    // ids stay positive, since 0 and -1 stand for "no control".
    int32_t TakeNextID()
    {
        const int32_t id = nextId;
        nextId = id == std::numeric_limits<int32_t>::max() ? 1 : id + 1;
        return id;
    }
};

// The one counter, made on first use.
GUIIDState& GetGUIIDState();

// One id request remembered across passes.
struct GUIControlEntry
{
    int32_t hint;
    int32_t id;
    uint8_t focusable;
};

// The control ids of one script behaviour (or one window) with the keyboard
// bookkeeping of its current pass. Ids stay the same as long as the sequence
// of hints before a control stays the same; the list only grows.
class ObjectGUIState
{
public:
    enum TabState : int32_t
    {
        kBeforeFocused = 1,
        kAtFocused = 2,
        kAfterFocused = 3,
    };

    ObjectGUIState() : m_Entries(kMemDynamicArray) {}

    void BeginPass();
    // The entry of the hint from the cursor on, else a new id appended.
    int32_t NextID(int32_t hint, bool focusable);
    // NextID plus the tab bookkeeping of a key-down pass.
    int32_t GetControlID(const GUIState& state, int32_t hint, int32_t focusKind);

    int32_t tabState = kBeforeFocused;
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t beforeFocused = -1;
    int32_t afterFocused = -1;
    uint8_t holdsFocus = 0;

    size_t GetEntryCount() const { return m_Entries.Size(); }

private:
    DynamicArray<GUIControlEntry> m_Entries;
    size_t m_Cursor = 0;
};

// Focus kind 1 (keyboard) and any value above 2, read unsigned, take part in
// keyboard focus; 0 and 2 do not.
inline bool IsFocusableKind(int32_t focusKind)
{
    const uint32_t kind = static_cast<uint32_t>(focusKind);
    return kind == 1 || kind > 2;
}
