#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"

// The kit's messages in the engine log: errors with the kit's file and line
// (its debug warnings dropped), assertions that let the kit go on, and plain
// lines.
//
// While held (the kit's own step), messages wait and go to the log in their
// order at the release: a script log handler that destroys or switches off
// bodies, joints or colliders must not run while the kit walks them.
class PhysicsErrorStream : public PhysicsKitErrorSink
{
public:
    void ReportError(int code, const char* message, const char* file, int line) override;
    int ReportAssertionViolation(const char* message, const char* file, int line) override;
    void Print(const char* message) override;

    void Hold();
    // Logs what waited, then lets messages through again.
    void Release();

private:
    struct HeldMessage
    {
        std::string message;
        std::string file;
        int line;
        int mode;
    };
    // False (nothing kept) when the stream is not held.
    bool KeepWhileHeld(const char* message, const char* file, int line, int mode);

    std::mutex m_HeldLock;
    bool m_Held = false;
    std::vector<HeldMessage> m_HeldMessages;
};
