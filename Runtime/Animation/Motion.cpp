/*
 * Registers the Motion class and sends each non-null user a message without data when the motion
 * has changed.
 */
#include "Runtime/Animation/Motion.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Motion, nullptr, true)

void Motion::NotifyUsers()
{
    m_Users.SendMessageToAll([](Object* user) {
        if (user == nullptr)
            return;
        MessageData none;
        SendMessageToObject(*user, kOnDidModifyMotion, none);
    });
}
