#pragma once
// The form a state takes in scene files: the script record scenes know as
// "StateAnimation", with the state's fields in their order. A state sprite
// fills an array of them just before it is written and turns them back
// into its working states just after it is read; the records are then left
// to the collector.
#include <cstdint>
#include <memory>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "TouchUI/Sprites/SpriteGeometry.h"
#include "TouchUI/Sprites/StateAnimation.h"

namespace Durnex
{
struct Image;
}

class StateAnimationRecord : public System::Object
{
public:
    Durnex::Ref<System::String> name;
    int32_t extraCycles;
    bool backAndForth;
    float framesPerSecond;
    int32_t endAction;
    Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> sourcePaths;
    Durnex::Ref<Durnex::Array<Durnex::Ref<System::String>>> sourceIds;
    Durnex::Ref<Durnex::Array<SpriteFrame>> frames;

    static Durnex::Ref<StateAnimationRecord> FromState(const StateAnimation& state);
    // Missing arrays read as empty ones.
    std::unique_ptr<StateAnimation> ToState() const;

    typedef Durnex::Array<Durnex::Ref<StateAnimationRecord>> Table;
    static Durnex::Ref<Table> SaveTable(const std::vector<std::unique_ptr<StateAnimation>>& states);
    // A missing record becomes an unnamed state without frames.
    static std::vector<std::unique_ptr<StateAnimation>> LoadTable(const Table& saved);
};

void RegisterStateAnimationRecord(Durnex::Image* image);
