#pragma once

// A small fixed list of hooks, no arguments and no result, that classes fill
// at class init and the engine runs at fixed points of its life.
class GlobalCallbackArray
{
public:
    typedef void (*Callback)();
    enum { kSlotCount = 6 };

    // Takes the first empty slot. With all six taken the callback is dropped
    // without notice; null is ignored.
    void Register(Callback callback);
    // Clears every slot holding the callback.
    void Unregister(Callback callback);
    // Calls the filled slots in slot order.
    void Invoke() const;

    bool IsRegistered(Callback callback) const;
    int CountFilledSlots() const;

private:
    Callback m_Slots[kSlotCount] = {};
};

// Which array runs when. The others never run.
enum GlobalCallbackKind
{
    // At the end of loading a level, right after the level-loaded message
    // has gone to every active game object (the legacy particles and cloth).
    kLevelLoadedCallbacks = 0,
    // Filled by a start-up callback of the clip animation code.
    kAnimationCallbacks = 1,
    // During a level load, right after the previous scene's objects are
    // destroyed (the 2D and 3D physics settings).
    kSceneObjectsDestroyedCallbacks = 2,
    // At the end of the graphics part of engine start-up (sprites).
    kGraphicsInitializedCallbacks = 5,
    kGlobalCallbackArrayCount = 8,
};

struct GlobalCallbacks
{
    GlobalCallbackArray arrays[kGlobalCallbackArrayCount];

    GlobalCallbackArray& operator[](GlobalCallbackKind kind) { return arrays[kind]; }
};

// The process-wide block; every array is empty at process start.
GlobalCallbacks& GetGlobalCallbacks();
