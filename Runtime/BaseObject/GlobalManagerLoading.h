#pragma once
#include <string>
#include <vector>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Core/Containers.h"

class Object;

// Loading the global managers at start-up and refilling the manager slots
// around scene loads.

// The file the player reads its global managers from.
constexpr const char* kGlobalManagersPath = "mainData";

// One global manager of a file: its class and the instance id it loads under.
struct GlobalManagerRecord
{
    ClassID classId;
    InstanceID instanceId;
};
typedef std::vector<GlobalManagerRecord> GlobalManagerRecords;

// The objects of the file whose class derives from GlobalGameManager,
// sorted by class id (file order among equal ones). Nothing when the file
// cannot be had.
void CollectGlobalManagers(const char* path, GlobalManagerRecords& out);
// The manager of exactly that class, loaded when needed; null when the
// records have none or it does not resolve.
Object* FindGlobalManager(const GlobalManagerRecords& records, ClassID classId);

// The five settings managers needed before graphics exist. Empty on
// success, else the reason (the first manager that could not be had).
std::string PreloadGlobalManagers(const char* path);
// What PreloadGlobalManagers found wrong with the file, as the rest of a
// sentence that starts with the file ("holds no BuildSettings for global
// manager #10"); empty when nothing is.
std::string DescribePreloadFailure(const char* path);
// Every other global manager, missing ones created from code, then all
// slots validated. Empty on success, else the reason.
std::string PlayerLoadGlobalManagers(const char* path);
// Refills every slot from the live managers; the text lists each global
// slot without exactly one manager, empty when all are fine.
std::string ValidateManagerSlots();

// After a scene is read: wakes the queued managers, then refills every
// slot, creating managers that are missing.
void AwakeManagersAfterLevelLoad(AwakeAfterLoadQueue& queue);
// The instance ids of the level managers in the slots.
void CollectLevelManagerIds(DynamicArray<InstanceID>& out);
// Before a new scene is read: destroys the level managers.
void DestroyLevelManagers();
