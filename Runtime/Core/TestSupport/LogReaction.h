#pragma once
// Stands in for a game's script log handler that reacts to a message (most
// often by destroying an object the engine is still working on): installed as
// the script log callback for the reaction's life, it runs the reaction once,
// at the first message of the kind that holds the text, from inside the
// engine's logging of it, as a script handler runs.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include "Runtime/Core/Logging/LogAssert.h"

namespace TestSupport
{
class LogReaction
{
public:
    // An empty text matches every message of the kind.
    LogReaction(LogKind kind, std::string text, std::function<void()> reaction)
    {
        State& state = Current();
        state.kind = kind;
        state.text = std::move(text);
        state.reaction = std::move(reaction);
        state.ran = false;
        SetScriptLogCallback(&React, false);
    }
    ~LogReaction()
    {
        SetScriptLogCallback(nullptr, false);
        Current() = State();
    }
    LogReaction(const LogReaction&) = delete;
    LogReaction& operator=(const LogReaction&) = delete;

    bool Ran() const { return Current().ran; }

private:
    struct State
    {
        LogKind kind = kLogKindError;
        std::string text;
        std::function<void()> reaction;
        bool ran = false;
    };
    static State& Current()
    {
        static State s_State;
        return s_State;
    }
    static void React(const char* message, const char*, LogKind kind)
    {
        State& state = Current();
        if (state.ran || !state.reaction || kind != state.kind || std::strstr(message, state.text.c_str()) == nullptr)
            return;
        state.ran = true;
        // Moved out first: the reaction may log, and that message must not
        // find it again.
        const std::function<void()> reaction = std::move(state.reaction);
        state.reaction = nullptr;
        reaction();
    }
};
} // namespace TestSupport
