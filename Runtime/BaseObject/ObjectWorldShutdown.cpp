#include "Runtime/BaseObject/ObjectWorldShutdown.h"
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Messages/MessageIdentifier.h"
#include "Runtime/BaseObject/Messages/MessageList.h"
#include "Runtime/BaseObject/Object.h"

namespace
{
void CollectLiveObjectId(Object* object, void* userData)
{
    static_cast<std::vector<InstanceID>*>(userData)->push_back(object->GetInstanceID());
}
} // namespace

size_t DestroyAllLiveObjects()
{
    // Ids first: deleting changes the table, and a destructor may take others
    // with it, so each id is looked up again before its object is deleted.
    std::vector<InstanceID> ids;
    {
        InstanceIdTableLock lock;
        InstanceIdTable::ForEach(&CollectLiveObjectId, &ids);
    }
    size_t destroyed = 0;
    for (InstanceID id : ids)
    {
        if (Object* object = FindLiveObject(id))
        {
            DeleteObject(object);
            ++destroyed;
        }
    }
    return destroyed;
}

void ShutdownObjectWorld()
{
    DestroyAllLiveObjects();
    CallAllClassCleanups();
    ClearManagerSlots();
    // The records stay listed for the next start, unnumbered as at process
    // start; the ids stay until here so senders after the registry went
    // still find nothing, quietly.
    ForEachMessageRecord([](MessageIdentifier& record) { record.messageID = -1; });
}
