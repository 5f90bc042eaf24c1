#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"

class AsyncOperation;
class Component;

// A script's request for the user's permission to use device features (the
// mode bits name them), answered by the user through a modal dialog. One
// global record holds the state.
struct UserAuthorizationRecord
{
    enum : int32_t
    {
        kModeBoth = 3
    };

    // Modes 1 and 2 are granted until a reply says otherwise.
    int32_t grantedModes = kModeBoth;
    // 0 while no request is pending.
    int32_t requestedModes = 0;
    // What the requester waits on; the record holds one reference.
    AsyncOperation* pendingOperation = nullptr;
    // The dialog's game object, 0 while there is none.
    InstanceID dialog = 0;

    // The user's answer: with allow the requested modes join the granted
    // ones; either way the request ends and the pending operation completes
    // (its callback runs once) and is released. The second flag is accepted
    // and has no effect.
    void Reply(bool allow, bool secondFlag);
};

// The process's record; the engine's shutdown releases a pending operation
// and sets the record back to its start.
UserAuthorizationRecord& GetUserAuthorizationRecord();

// Called at every GUI pass. While a request is pending: the dialog's script
// component (class 114), making the dialog game object first when there is
// none; the GUI then hands events only to it. Otherwise null, and a dialog
// game object left over is destroyed.
Component* UpdateUserAuthorizationDialog(UserAuthorizationRecord& record);
