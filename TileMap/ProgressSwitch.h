#pragma once
// Runs an operation that reports progress with EditorHooks::ProgressEnabled
// on only in the editor outside play. Afterwards, also when an error escapes,
// the progress display is cleared and the switch put back. Clearing runs a
// hook that may raise; that error then replaces the one in flight, as it
// would from a script's finally block, instead of ending the process.
#include <utility>
#include "TileMap/EditorHooks.h"
#include "TileMap/TileMapEngine.h"

template<class Operation>
void RunWithProgressSwitch(Operation&& operation)
{
    const bool saved = EditorHooks::ProgressEnabled;
    EditorHooks::ProgressEnabled = TileMapEngine::Get().IsEditor() && !TileMapEngine::Get().IsPlaying();
    auto finish = [saved] {
        struct PutBack
        {
            bool saved;
            ~PutBack() { EditorHooks::ProgressEnabled = saved; }
        } putBack{saved};
        EditorHooks::ClearProgress();
    };
    try
    {
        std::forward<Operation>(operation)();
    }
    catch (...)
    {
        finish();
        throw;
    }
    finish();
}
