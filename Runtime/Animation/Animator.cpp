#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Palvic/FieldRenames.h"
#include "Runtime/Animation/Palvic/MuscleCurveNames.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

void Animator::RegisterClass()
{
    RegisterObjectClass<Animator>(&ProduceObject<Animator>, false);
}

void Animator::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void Animator::InitializeClass()
{
    // Before any asset is read: the runtime constants' former field names.
    palvic::RegisterControllerConstantRenames();
    palvic::RegisterAvatarConstantRenames();
    palvic::RegisterStateConstantRenames();
    palvic::BuildMuscleCurveNameTable();
}
