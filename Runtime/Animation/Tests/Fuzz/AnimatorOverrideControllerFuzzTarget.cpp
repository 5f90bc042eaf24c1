// Fuzz entry point of an animator override controller read as from a file:
// the input is its fields (name, base controller, clip pairs), read with its
// references resolved against a fixed set of objects, woken, and used as an
// Animator first uses it: its bindings built from the base's constant and
// the overridden clips, its clip list and names asked for, also through an
// override based on it. Then its base and its clips change (a clip and a
// base are deleted), the bindings are built again, it is read and woken once
// more as a reload does, and it is written back and read again into a second
// controller. Hostile bytes must give logged errors only.
//
// File references (file id 0) by path id: 1 to 3 clips (two filled, one
// empty), 4 a clip deleted during the input, 10 a controller with a constant
// and the clips 1, 2, 1, 11 a controller without a constant, 12 an override
// of 10 that swaps clip 1 for clip 3, 13 the controller being read itself,
// 14 an override based on it (so that a chain can come back round) and 15 a
// controller with a constant deleted during the input.
//
// Compiled with ORVEL_FUZZ_SEED_WRITER defined (and linked as the target is,
// without libFuzzer) it is instead a program that writes the seed corpus
// into the folder it is given.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FuzzObjectModel.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Serialize/TestSupport/TableReferenceMapper.h"

namespace
{
constexpr int32_t kDoomedClipPathId = 4;
constexpr int32_t kSelfPathId = 13;
constexpr int32_t kOuterPathId = 14;
constexpr int32_t kPassingBasePathId = 15;

template<class T>
T& NewObject()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemAnimation, kCreateObjectDefault);
    if (object == nullptr)
        std::abort();
    object->ResetToDefaults();
    return *static_cast<T*>(object);
}

struct FuzzWorld
{
    setbindingtest::TwoClipScene scene;
    std::vector<std::pair<int32_t, PersistentReference>> lasting;
    // Held for the leak checks, which do not see through the id table.
    std::vector<const Object*> lastingObjects;
    AnimationClip* clips[2] = {};
};

void Add(FuzzWorld& world, const Object& object, int32_t pathId)
{
    world.lasting.push_back({object.GetInstanceID(), PersistentReference{0, pathId}});
    world.lastingObjects.push_back(&object);
}

AnimatorController& NewController(FuzzWorld& world, const char* name, bool withConstant,
                                  std::initializer_list<AnimationClip*> clips)
{
    AnimatorController& controller = NewObject<AnimatorController>();
    controller.SetName(name);
    if (withConstant)
    {
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(world.scene.Controller()));
    }
    for (AnimationClip* clip : clips)
        controller.GetClipList().PushBack(PPtr<AnimationClip>(clip));
    controller.GetStringTable()[world.scene.speed] = "Speed";
    controller.AwakeAfterLoad(kAwakeLoadedFromFile);
    return controller;
}

FuzzWorld& StartEngine()
{
    FuzzSupport::StartObjectModel({&AnimationClip::RegisterClassCallbacks,
                                   &RuntimeAnimatorController::RegisterClassCallbacks,
                                   &AnimatorController::RegisterClassCallbacks,
                                   &AnimatorOverrideController::RegisterClassCallbacks});
    // Never destroyed: its objects live to the end, where the leak check looks.
    FuzzWorld& world = *new FuzzWorld;
    AnimationClip& a = NewObject<AnimationClip>();
    AnimationClip& b = NewObject<AnimationClip>();
    AnimationClip& empty = NewObject<AnimationClip>();
    a.SetName("A");
    b.SetName("B");
    empty.SetName("Empty");
    world.scene.FillA(a);
    world.scene.FillB(b);
    world.clips[0] = &a;
    world.clips[1] = &b;
    Add(world, a, 1);
    Add(world, b, 2);
    Add(world, empty, 3);
    AnimatorController& base = NewController(world, "Base", true, {&a, &b, &a});
    Add(world, base, 10);
    Add(world, NewController(world, "NoConstant", false, {&a, &empty}), 11);
    AnimatorOverrideController& inner = NewObject<AnimatorOverrideController>();
    inner.SetName("Inner");
    inner.GetBaseController() = &base;
    AnimationClipOverride swap;
    swap.m_OriginalClip = &a;
    swap.m_OverrideClip = &empty;
    inner.GetOverrides().PushBack(swap);
    inner.AwakeAfterLoad(kAwakeLoadedFromFile);
    Add(world, inner, 12);
    return world;
}

// What each input makes: the clip and the base controller it deletes, the
// controller it reads and the override based on that; the table resolves
// the file's references to them and to the world's objects while it lives.
struct InputObjects
{
    explicit InputObjects(FuzzWorld& world)
        : doomedClip(NewObject<AnimationClip>()),
          passingBase(NewController(world, "Passing", true, {world.clips[0], world.clips[1]})),
          read(NewObject<AnimatorOverrideController>()), outer(NewObject<AnimatorOverrideController>()),
          mapper(Table(world))
    {
    }

    std::vector<std::pair<int32_t, PersistentReference>> Table(FuzzWorld& world)
    {
        doomedClip.SetName("Doomed");
        world.scene.FillB(doomedClip);
        std::vector<std::pair<int32_t, PersistentReference>> table = world.lasting;
        table.push_back({doomedClip.GetInstanceID(), PersistentReference{0, kDoomedClipPathId}});
        table.push_back({read.GetInstanceID(), PersistentReference{0, kSelfPathId}});
        table.push_back({outer.GetInstanceID(), PersistentReference{0, kOuterPathId}});
        table.push_back({passingBase.GetInstanceID(), PersistentReference{0, kPassingBasePathId}});
        return table;
    }

    AnimationClip& doomedClip;
    AnimatorController& passingBase;
    AnimatorOverrideController& read;
    AnimatorOverrideController& outer;
    TableReferenceMapper mapper;
};

// As an Animator binding to it: the bindings, the constant, the clip list,
// the names.
void UseAsAnAnimatorDoes(FuzzWorld& world, RuntimeAnimatorController& controller)
{
    controller.GetAnimationSetBindings();
    controller.GetControllerConstant();
    controller.GetAnimationClips();
    const size_t count = controller.GetAnimationClipCount();
    for (size_t i = 0; i <= count && i < 64; ++i)
        controller.GetAnimationClipAt(i);
    controller.StringFromID(world.scene.speed);
}

void ReadAndWake(AnimatorOverrideController& controller, const std::vector<uint8_t>& bytes)
{
    ReadBytes(bytes, kSerializeForFile, [&](BinaryReadTransfer& transfer) { controller.ReadObjectData(transfer); });
    controller.CheckConsistency();
    controller.AwakeAfterLoad(kAwakeLoadedFromFile);
}

void RunInput(FuzzWorld& world, const std::vector<uint8_t>& bytes)
{
    InputObjects objects(world);
    AnimatorOverrideController& read = objects.read;
    AnimatorOverrideController& outer = objects.outer;
    ReadAndWake(read, bytes);
    outer.GetBaseController() = &read;
    outer.AwakeAfterLoad(kAwakeLoadedFromFile);
    UseAsAnAnimatorDoes(world, read);
    UseAsAnAnimatorDoes(world, outer);
    read.GetClipsToLink();

    // The base changed, then a followed clip did; each drops the bindings.
    MessageData none;
    SendMessageToObject(read, kOnDidModifyAnimatorController, none);
    UseAsAnAnimatorDoes(world, outer);
    SendMessageToObject(read, kOnDidModifyMotion, none);
    UseAsAnAnimatorDoes(world, read);
    // A clip and a base controller go while the bindings made of them live.
    DestroyObjectImmediate(&objects.doomedClip);
    UseAsAnAnimatorDoes(world, outer);
    DestroyObjectImmediate(&objects.passingBase);
    UseAsAnAnimatorDoes(world, outer);
    UseAsAnAnimatorDoes(world, read);
    // Read again as a reload reads it, and woken again.
    ReadAndWake(read, bytes);
    UseAsAnAnimatorDoes(world, outer);

    const std::vector<uint8_t> written =
        WriteBytes(kSerializeForFile, [&](BinaryWriteTransfer& transfer) { read.WriteObjectData(transfer); });
    DestroyObjectImmediate(&read);
    UseAsAnAnimatorDoes(world, outer);
    DestroyObjectImmediate(&outer);
    AnimatorOverrideController& again = NewObject<AnimatorOverrideController>();
    ReadAndWake(again, written);
    UseAsAnAnimatorDoes(world, again);
    DestroyObjectImmediate(&again);
}
} // namespace

#ifndef ORVEL_FUZZ_SEED_WRITER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorld& world = StartEngine();
    if (size > (1u << 16))
        return 0;
    RunInput(world, std::vector<uint8_t>(data, data + size));
    return 0;
}
#else
// Seeds: override controllers as the engine writes them.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    FuzzWorld& world = StartEngine();
    struct Seed
    {
        const char* name;
        int32_t base;
        std::vector<std::pair<int32_t, int32_t>> pairs;
    };
    const Seed seeds[] = {
        {"no-base", 0, {}},
        {"swap-first-clip", 10, {{1, 2}}},
        {"first-entry-wins", 10, {{1, 3}, {1, 2}, {2, 1}}},
        {"override-by-nothing", 10, {{2, 0}}},
        {"override-of-override", 12, {{3, 2}, {2, 4}}},
        {"base-without-constant", 11, {{1, 2}}},
        {"deleted-override-clip", 10, {{1, kDoomedClipPathId}}},
        {"own-base", kSelfPathId, {{1, 2}}},
        {"base-through-outer", kOuterPathId, {{2, 1}}},
        {"deleted-base", kPassingBasePathId, {{2, 1}, {1, kDoomedClipPathId}}},
    };
    for (const Seed& seed : seeds)
    {
        InputObjects objects(world);
        const auto idOf = [&](int32_t pathId) {
            return PersistentReferenceToInstanceId(PersistentReference{0, pathId});
        };
        AnimatorOverrideController& controller = objects.read;
        controller.SetName(seed.name);
        controller.GetBaseController().SetInstanceID(idOf(seed.base));
        for (const auto& pair : seed.pairs)
        {
            AnimationClipOverride entry;
            entry.m_OriginalClip.SetInstanceID(idOf(pair.first));
            entry.m_OverrideClip.SetInstanceID(idOf(pair.second));
            controller.GetOverrides().PushBack(entry);
        }
        const std::vector<uint8_t> bytes =
            WriteBytes(kSerializeForFile, [&](BinaryWriteTransfer& transfer) { controller.WriteObjectData(transfer); });
        for (Object* made : std::initializer_list<Object*>{&objects.outer, &controller, &objects.passingBase, &objects.doomedClip})
            DestroyObjectImmediate(made);
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            return 1;
        std::fclose(file);
    }
    return 0;
}
#endif
