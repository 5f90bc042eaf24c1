#include "Runtime/Streaming/UserAuthorization.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Utilities.h"

namespace
{
const int kDialogHideFlags = 1;

// A request still open when the engine shuts down ends unanswered: the
// record lets its operation go, and the next run starts with both modes.
void ForgetUserAuthorization()
{
    UserAuthorizationRecord& record = GetUserAuthorizationRecord();
    if (record.pendingOperation != nullptr)
        record.pendingOperation->RemoveReference();
    record = UserAuthorizationRecord();
}
RegisterStartupShutdown s_RegisterUserAuthorizationReset(nullptr, &ForgetUserAuthorization, 0);
} // namespace

void UserAuthorizationRecord::Reply(bool allow, bool /*secondFlag*/)
{
    if (allow)
        grantedModes |= requestedModes;
    requestedModes = 0;
    // Taken out of the record first, so a completion callback that answers
    // again finds nothing left to complete or release.
    AsyncOperation* operation = pendingOperation;
    pendingOperation = nullptr;
    if (operation == nullptr)
        return;
    operation->InvokeCompletionCallback();
    operation->RemoveReference();
}

UserAuthorizationRecord& GetUserAuthorizationRecord()
{
    static UserAuthorizationRecord s_Record;
    return s_Record;
}

Component* UpdateUserAuthorizationDialog(UserAuthorizationRecord& record)
{
    GameObject* dialog = PPtr<GameObject>(record.dialog).Get();
    if (record.requestedModes == 0)
    {
        if (dialog != nullptr)
            DestroyObjectImmediate(dialog);
        // A refused destruction keeps the id, so the next pass tries again.
        if (PPtr<GameObject>(record.dialog).Get() == nullptr)
            record.dialog = 0;
        return nullptr;
    }
    if (dialog == nullptr)
    {
        // The script's Awake runs as its component is added and may destroy
        // the dialog: the id is taken first and checked after.
        dialog = &CreateGameObjectWithComponents("", {"Transform"});
        const InstanceID dialogId = dialog->GetInstanceID();
        AddComponentsByName(*dialog, {"UserAuthorizationDialog"});
        dialog = dynamic_cast<GameObject*>(FindLiveObject(dialogId));
        if (dialog == nullptr)
        {
            record.dialog = 0;
            return nullptr;
        }
        record.dialog = dialogId;
        dialog->SetHideFlags(kDialogHideFlags);
    }
    return dialog->FindComponentExactClass(kDurnexBehaviourClassID);
}
