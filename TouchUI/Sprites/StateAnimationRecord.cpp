/*
 * Converts a state sprite's working states into script records for saving, and turns loaded
 * records back into states. SaveTable runs its entries through FromState and LoadTable runs its
 * records through ToState. Entry i on one side matches entry i on the other, so a gap is filled in
 * and not dropped. Both directions build new arrays and leave their source unchanged.
 */
#include "TouchUI/Sprites/StateAnimationRecord.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"

namespace
{
typedef Durnex::Array<Durnex::Ref<System::String>> StringArray;

Durnex::Ref<StringArray> SaveStrings(const std::vector<std::string>& texts)
{
    Durnex::Ref<StringArray> saved = StringArray::New(static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        (*saved)[static_cast<int32_t>(i)] = Durnex::NewString(texts[i].c_str());
    return saved;
}

std::vector<std::string> LoadStrings(const StringArray* saved)
{
    std::vector<std::string> texts;
    if (saved == nullptr)
        return texts;
    for (int32_t i = 0; i < saved->Length(); ++i)
        texts.push_back(Durnex::StringToUtf8((*saved)[i]));
    return texts;
}
} // namespace

Durnex::Ref<StateAnimationRecord> StateAnimationRecord::FromState(const StateAnimation& state)
{
    Durnex::Ref<StateAnimationRecord> record = Durnex::New<StateAnimationRecord>();
    record->name = Durnex::NewString(state.name.c_str());
    record->extraCycles = state.extraCycles;
    record->backAndForth = state.backAndForth;
    record->framesPerSecond = state.framesPerSecond;
    record->endAction = state.endAction;
    record->sourcePaths = SaveStrings(state.sourcePaths);
    record->sourceIds = SaveStrings(state.sourceIds);
    record->frames = Durnex::Array<SpriteFrame>::New(static_cast<int32_t>(state.frames.size()));
    // The array holds SpriteFrame values and cannot mark a gap, so a null frame is stored as the
    // default frame. After loading it is an ordinary record and no longer null.
    for (size_t i = 0; i < state.frames.size(); ++i)
        (*record->frames)[static_cast<int32_t>(i)] =
            state.frames[i] != nullptr ? state.frames[i]->ToStruct() : SpriteFrame::Default();
    return record;
}

std::unique_ptr<StateAnimation> StateAnimationRecord::ToState() const
{
    auto state = std::make_unique<StateAnimation>(Durnex::StringToUtf8(name));
    state->extraCycles = extraCycles;
    state->backAndForth = backAndForth;
    state->framesPerSecond = framesPerSecond;
    state->endAction = endAction;
    state->sourcePaths = LoadStrings(sourcePaths.Get());
    state->sourceIds = LoadStrings(sourceIds.Get());
    // The constructor runs EnsureFrameArrays before the ids are loaded, so its frames are dropped
    // before the saved ones are appended. The count comes from the saved array alone: three saved
    // frames give three records, however many ids there are.
    state->frames.clear();
    if (const Durnex::Array<SpriteFrame>* saved = frames.Get())
        for (int32_t i = 0; i < saved->Length(); ++i)
            state->frames.push_back(std::make_unique<SpriteFrameRecord>((*saved)[i]));
    return state;
}

Durnex::Ref<StateAnimationRecord::Table> StateAnimationRecord::SaveTable(const std::vector<std::unique_ptr<StateAnimation>>& states)
{
    Durnex::Ref<Table> saved = Table::New(static_cast<int32_t>(states.size()));
    // Stands in for null entries: the states {A, null, B} give three records, the middle one
    // unnamed with the default speed of 15 frames per second.
    const StateAnimation missing;
    for (size_t i = 0; i < states.size(); ++i)
        (*saved)[static_cast<int32_t>(i)] = FromState(states[i] != nullptr ? *states[i] : missing);
    return saved;
}

std::vector<std::unique_ptr<StateAnimation>> StateAnimationRecord::LoadTable(const Table& saved)
{
    std::vector<std::unique_ptr<StateAnimation>> states;
    for (int32_t i = 0; i < saved.Length(); ++i)
    {
        const StateAnimationRecord* record = saved[i].Get();
        if (record == nullptr)
        {
            // A state is pushed for a null record too, so later indices do not shift: in {A, null,
            // B}, B stays at index 2 and the result holds no null pointer.
            auto empty = std::make_unique<StateAnimation>();
            empty->frames.clear();
            states.push_back(std::move(empty));
            continue;
        }
        states.push_back(record->ToState());
    }
    return states;
}

void RegisterStateAnimationRecord(Durnex::Image* image)
{
    using namespace Durnex;
    // The class is registered under a name that differs from the C++ one. The field strings are
    // separate from the member names, so renaming a member does not change the registered name.
    ClassBuilder<StateAnimationRecord>(image, "", "StateAnimation")
        .Serializable()
        .Field("name", &StateAnimationRecord::name)
        .Field("extraCycles", &StateAnimationRecord::extraCycles)
        .Field("backAndForth", &StateAnimationRecord::backAndForth)
        .Field("framesPerSecond", &StateAnimationRecord::framesPerSecond)
        .Field("endAction", &StateAnimationRecord::endAction)
        .Field("sourcePaths", &StateAnimationRecord::sourcePaths)
        .Field("sourceIds", &StateAnimationRecord::sourceIds)
        .Field("frames", &StateAnimationRecord::frames)
        .Build();
}
