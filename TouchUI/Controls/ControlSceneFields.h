#pragma once
// How the value controls and the text field carry their reference and list
// settings in scenes: each is copied into a script-side field just before
// the control is written and taken back just after it is read (the
// script-side fields are null in between). Data without a field keeps what
// the control has.
#include <array>
#include <memory>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Sprites/SpriteBase.h"
#include "TouchUI/Sprites/StateAnimationRecord.h"

namespace ControlSceneFields
{
using Groups = Durnex::Array<Durnex::Ref<TransitionGroup>>;
using Sprites = Durnex::Array<Durnex::Ref<SpriteRoot>>;
using Strings = Durnex::Array<Durnex::Ref<System::String>>;

inline Durnex::Ref<System::String> SaveString(const std::string& value)
{
    return Durnex::NewString(value.c_str());
}
inline void LoadString(Durnex::Ref<System::String>& saved, std::string& into)
{
    if (saved.Get() != nullptr)
        into = Durnex::StringToUtf8(saved);
    saved = nullptr;
}

inline Durnex::Ref<StateAnimationRecord::Table> SaveStates(const StateAnimationList& states)
{
    return StateAnimationRecord::SaveTable(states);
}
inline void LoadStates(Durnex::Ref<StateAnimationRecord::Table>& saved, StateAnimationList& into)
{
    if (const StateAnimationRecord::Table* table = saved.Get())
        into = StateAnimationRecord::LoadTable(*table);
    saved = nullptr;
}

// The saved lists share the working transitions; the writer makes its own
// records of them.
template<class Each>
Durnex::Ref<Groups> SaveGroups(size_t count, Each groupAt)
{
    Durnex::Ref<Groups> saved = Groups::New(static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i)
    {
        Durnex::Ref<TransitionGroup> group = Durnex::New<TransitionGroup>();
        group->list = groupAt(i).list;
        (*saved)[static_cast<int32_t>(i)] = group;
    }
    return saved;
}
// Each saved list's settings go into the group of the same index that `groupAt` answers (null: none).
template<class Each>
void LoadGroups(Durnex::Ref<Groups>& saved, Each groupAt)
{
    if (const Groups* groups = saved.Get())
        for (int32_t i = 0; i < groups->Length(); ++i)
            if ((*groups)[i].Get() != nullptr)
                if (TransitionGroup* group = groupAt(static_cast<size_t>(i)))
                    group->AdoptSettings((*groups)[i]->list);
    saved = nullptr;
}

inline Durnex::Ref<Sprites> SaveSprites(const std::vector<SpriteRoot*>& sprites)
{
    Durnex::Ref<Sprites> saved = Sprites::New(static_cast<int32_t>(sprites.size()));
    for (size_t i = 0; i < sprites.size(); ++i)
        (*saved)[static_cast<int32_t>(i)] = Durnex::Ref<SpriteRoot>(sprites[i]);
    return saved;
}
inline void LoadSprites(Durnex::Ref<Sprites>& saved, std::vector<SpriteRoot*>& into)
{
    if (const Sprites* sprites = saved.Get())
    {
        into.clear();
        for (int32_t i = 0; i < sprites->Length(); ++i)
            into.push_back((*sprites)[i].Get());
    }
    saved = nullptr;
}

inline Durnex::Ref<Strings> SaveStrings(const std::vector<std::string>& values)
{
    Durnex::Ref<Strings> saved = Strings::New(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        (*saved)[static_cast<int32_t>(i)] = Durnex::NewString(values[i].c_str());
    return saved;
}
inline void LoadStrings(Durnex::Ref<Strings>& saved, std::vector<std::string>& into)
{
    if (const Strings* strings = saved.Get())
    {
        into.clear();
        for (int32_t i = 0; i < strings->Length(); ++i)
            into.push_back((*strings)[i].Get() != nullptr ? Durnex::StringToUtf8((*strings)[i]) : std::string());
    }
    saved = nullptr;
}

// A fixed table of strings, one per state: entries the data lacks or holds
// null keep the control's own.
template<size_t N>
Durnex::Ref<Strings> SaveStrings(const std::array<std::string, N>& values)
{
    Durnex::Ref<Strings> saved = Strings::New(static_cast<int32_t>(N));
    for (size_t i = 0; i < N; ++i)
        (*saved)[static_cast<int32_t>(i)] = Durnex::NewString(values[i].c_str());
    return saved;
}
template<size_t N>
void LoadStrings(Durnex::Ref<Strings>& saved, std::array<std::string, N>& into)
{
    if (const Strings* strings = saved.Get())
        for (int32_t i = 0; i < strings->Length() && static_cast<size_t>(i) < N; ++i)
            if ((*strings)[i].Get() != nullptr)
                into[static_cast<size_t>(i)] = Durnex::StringToUtf8((*strings)[i]);
    saved = nullptr;
}

// One saved list per group of a fixed table; lists past its end are ignored.
template<size_t N>
Durnex::Ref<Groups> SaveGroups(const std::array<TransitionGroup, N>& groups)
{
    return SaveGroups(N, [&](size_t i) -> const TransitionGroup& { return groups[i]; });
}
template<size_t N>
void LoadGroups(Durnex::Ref<Groups>& saved, std::array<TransitionGroup, N>& into)
{
    LoadGroups(saved, [&](size_t i) -> TransitionGroup* { return i < N ? &into[i] : nullptr; });
}

template<class T>
Durnex::Ref<T> SaveRef(T* value)
{
    return Durnex::Ref<T>(value);
}
template<class T>
void LoadRef(Durnex::Ref<T>& saved, T*& into)
{
    into = saved.Get();
    saved = nullptr;
}
} // namespace ControlSceneFields
