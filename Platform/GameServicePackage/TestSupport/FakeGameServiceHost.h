/*
 * Stands in for the engine by appending what the package sends to two process-wide lists, one of
 * answers and one of pause requests. One mutex guards both, because hooks may run on the kit's
 * worker threads while a test reads. A test installs the hooks before its first entry point call,
 * takes the answers as it goes and removes the hooks at the end.
 */
#pragma once
// The engine's side of the game-service package for tests below the engine:
// `FakeEngineSetPaused` records every pause request, and the message hook
// records every answer instead of queueing it.
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>
#include "Platform/GameServicePackage/GameServicePackage.h"

struct RecordedAnswer
{
    std::string objectName;
    std::string method;
    std::string payload;
    bool operator==(const RecordedAnswer&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const RecordedAnswer& answer)
    {
        return out << answer.objectName << "." << answer.method << "(\"" << answer.payload << "\")";
    }
};

struct FakeGameServiceHost
{
    static std::mutex& Mutex()
    {
        static std::mutex s_Mutex;
        return s_Mutex;
    }
    // Hands out the bare list: whoever uses it must hold the mutex meanwhile.
    static std::vector<RecordedAnswer>& Answers()
    {
        static std::vector<RecordedAnswer> s_Answers;
        return s_Answers;
    }
    static std::vector<int32_t>& PauseRequests()
    {
        static std::vector<int32_t> s_Requests;
        return s_Requests;
    }
    static void Record(const char* objectName, const char* method, const char* payload)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // Copies the texts, so a record outlives the sender's buffers; a null is recorded as "".
        Answers().push_back({objectName ? objectName : "", method ? method : "", payload ? payload : ""});
    }
    static void FakeEngineSetPaused(int32_t paused)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        PauseRequests().push_back(paused);
    }
    static std::vector<RecordedAnswer> TakeAnswers()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<RecordedAnswer> answers;
        // Taking also empties the list, so an answer is seen once and a later one waits for the
        // next take.
        answers.swap(Answers());
        return answers;
    }
    static void Install()
    {
        Clear();
        GameServiceHost host;
        host.sendMessage = &Record;
        host.setEnginePaused = &FakeEngineSetPaused;
        SetGameServiceHost(host);
    }
    // Storage given back (the engine that allocated it may stop next).
    static void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<RecordedAnswer>().swap(Answers());
        std::vector<int32_t>().swap(PauseRequests());
    }
    static void Remove()
    {
        // Hooks go first, so that messages sent through the emptied host add nothing after the
        // clearing.
        SetGameServiceHost(GameServiceHost());
        Clear();
    }
};
