#pragma once
// Kit classes the tests make: the smallest concrete sprite control, and a
// panel that notes every transition it is asked to start; the record of the
// transitions a panel's one-shot end callbacks heard; and frames for a
// state's animation.
#include <cstdint>
#include <memory>
#include <vector>
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Panels/UIPanelBase.h"

namespace kit_test
{
// `count` frames side by side along a row of the atlas.
inline void AddAtlasRowFrames(StateAnimation& state, int count)
{
    for (int i = 0; i < count; ++i)
    {
        state.frames.push_back(std::make_unique<SpriteFrameRecord>());
        state.frames.back()->uvs = OrvelEngine::Rect{0.25F * static_cast<float>(i), 0.5F, 0.25F, 0.25F};
    }
}

// The smallest concrete control: its own state list, no input of its own.
class PlainControl : public SpriteControlBase
{
public:
    StateAnimationList states;
    StateAnimationList& get_StateTable() override { return states; }
    void set_StateTable(StateAnimationList value) override { states = std::move(value); }
    void Finalize() override
    {
        StateAnimationList().swap(states);
        SpriteControlBase::Finalize();
    }
};

// Its notes are let go in Finalize, or earlier by ReleaseNotes (a bench
// whose engine stops before the collector runs).
class NotingPanel : public Panel
{
public:
    std::vector<int32_t> started;
    using Panel::StartTransition;
    void StartTransition(int32_t index) override
    {
        started.push_back(index);
        Panel::StartTransition(index);
    }
    void ReleaseNotes() { std::vector<int32_t>().swap(started); }
    void Finalize() override
    {
        ReleaseNotes();
        Panel::Finalize();
    }
};

struct OneShotLog
{
    std::vector<KitoTransition*> seen;
    static void Heard(void* self, UIPanelBase*, KitoTransition* t) { static_cast<OneShotLog*>(self)->seen.push_back(t); }
    PanelTransitionEndDelegate::Entry Entry() { return {this, &OneShotLog::Heard}; }
};
} // namespace kit_test
