/*
 * Runs calls that arrive from peers on the scripts of a networked game object. ReceiveRPC reads
 * the view ID and the mode, refuses the call or passes it on, and gives the remaining bits to
 * InvokeRPCOnGameObject, which looks up methods with FindRPCMethod and runs them with
 * UnpackAndInvokeRPC. The parameter types of the method found decide how the argument bits are
 * read, so each attempt must start from the same read offset. The same packer type is also lent to
 * scripts for state serialization, through a pointer stored in a script object.
 */
#include "Runtime/Network/NetworkRPCDispatch.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include "Platform/NetPeer/BitStream.h"
#include "Platform/NetPeer/StringCompressor.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Network/BlockPool.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateStreamPacker.h"

namespace
{
constexpr size_t kRPCArgumentBlockSize = 1024;
constexpr uint32_t kRPCStringBytes = 4096;
constexpr uint32_t kRPCForwardStackBytes = 1999;
// Argument slots live on the stack, where the collector sees the strings and
// arrays they hold until the call returns.
constexpr int32_t kMaxRPCParameters = 32;

// The list is built on first use, so a name can be registered before this file's other statics
// would have been set up.
std::vector<std::string>& RPCNames()
{
    static std::vector<std::string> s_Names;
    return s_Names;
}

int32_t ContextOf(const NetworkView* view)
{
    return view != nullptr ? view->GetInstanceID() : 0;
}

// Without a network manager the line is logged unconditionally; with one, AdmitPacketErrorLine
// decides. The view just supplies the context object and may be null.
void LogRPCError(const std::string& message, const NetworkView* view)
{
    // A call arriving from a peer logs within that peer's bound.
    const NetworkManager* manager = GetNetworkManager();
    if (manager != nullptr && !manager->AdmitPacketErrorLine())
        return;
    ErrorStringObject(message, ContextOf(view));
}

// Null while there is no scripting manager, so callers have to test the result before they use a
// class from it.
const CommonScriptClasses* Common()
{
    ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// The element classes RPC arrays may hold, with their sizes in memory.
struct RPCArrayElement
{
    // A pointer to member rather than a class: the table stays constant, and the class is looked
    // up in the current CommonScriptClasses at the time of use.
    ScriptClass CommonScriptClasses::*slot;
    int32_t size;
};
const RPCArrayElement kRPCArrayElements[] = {
    {&CommonScriptClasses::boolean, 1},       {&CommonScriptClasses::byte, 1},           {&CommonScriptClasses::int32, 4},
    {&CommonScriptClasses::single, 4},        {&CommonScriptClasses::networkPlayer, 4}, {&CommonScriptClasses::networkViewID, 12},
    {&CommonScriptClasses::vector3, 12},      {&CommonScriptClasses::quaternion, 16},
};

// Gives raw memory from the pool: no constructor runs, so the caller has to store a value before
// anything reads it. The value lives in the pool because the slot that points to it is used after
// the decoding function has returned.
template<class T>
T* PoolValue(BlockPool& pool)
{
    return static_cast<T*>(pool.Allocate(sizeof(T), 4));
}

// One argument decoded into `slot`; false for a type no RPC takes.
bool UnpackRPCArgument(ScriptClass klass, const CommonScriptClasses& common, StateStreamPacker& packer, BitStream& stream,
                       BlockPool& pool, const NetworkMessageInfo& info, void*& slot)
{
    if (klass == nullptr)
        return false;
    if (klass == common.boolean)
    {
        bool value = false;
        packer.Serialize(value);
        bool* stored = PoolValue<bool>(pool);
        *stored = value;
        slot = stored;
        return true;
    }
    // A network player is sent and stored as a plain 32-bit integer, so both types share this
    // path.
    if (klass == common.int32 || klass == common.networkPlayer)
    {
        int32_t* stored = PoolValue<int32_t>(pool);
        *stored = 0;
        // Running out of bits isn't reported from here. The function still returns true, and
        // callers test packer.IsReadOk() once after the last argument.
        packer.Serialize(*stored);
        slot = stored;
        return true;
    }
    if (klass == common.single)
    {
        float* stored = PoolValue<float>(pool);
        *stored = 0.0f;
        packer.Serialize(*stored, 0.0f);
        slot = stored;
        return true;
    }
    if (klass == common.string)
    {
        // A sender's string is at most kRPCStringBytes - 1 bytes (a null one
        // goes as the empty one): a longer count or one past the bits that
        // follow fills no parameter, and the arguments after it would be
        // read from its bytes. The count says how many bytes the text has,
        // so a NUL among them reaches the script too.
        std::unique_ptr<char[]> text(new char[kRPCStringBytes]);
        const uint32_t start = stream.GetReadOffset();
        // This reads from the stream directly and not through the packer, so a failure has to be
        // returned at once.
        if (!StringCompressor::DecodeString(text.get(), kRPCStringBytes, stream, 0))
            return false;
        // The length is worked out from how far the read offset moved, in bits, less the 16-bit
        // count in front of the text. For "Fire" it moves 16 + 32 = 48 bits, and 48 / 8 - 2 gives
        // 4.
        const uint32_t bytes = (stream.GetReadOffset() - start) / 8 - static_cast<uint32_t>(sizeof(uint16_t));
        // Strings and arrays go into the slot as the object itself, while value types go in as a
        // pointer to their bytes.
        slot = NewScriptStringWithLength(text.get(), static_cast<int32_t>(bytes));
        return true;
    }
    if (klass == common.networkViewID)
    {
        NetworkViewID* stored = new (pool.Allocate(sizeof(NetworkViewID), 4)) NetworkViewID();
        packer.Serialize(*stored);
        slot = stored;
        return true;
    }
    if (klass == common.vector3)
    {
        Vector3f* stored = new (pool.Allocate(sizeof(Vector3f), 4)) Vector3f(0, 0, 0);
        packer.Serialize(*stored, 0.0f);
        slot = stored;
        return true;
    }
    if (klass == common.quaternion)
    {
        Quaternionf* stored = new (pool.Allocate(sizeof(Quaternionf), 4)) Quaternionf(0, 0, 0, 0);
        packer.Serialize(*stored, 0.0f);
        slot = stored;
        return true;
    }
    // Takes no bits from the stream: the record is filled in on the receiving side. A method can
    // therefore declare this parameter at any position without shifting the arguments around it.
    if (klass == common.networkMessageInfo)
    {
        NetworkMessageInfo* stored = new (pool.Allocate(sizeof(NetworkMessageInfo), 8)) NetworkMessageInfo(info);
        slot = stored;
        return true;
    }
    for (const RPCArrayElement& element : kRPCArrayElements)
    {
        ScriptClass elementClass = common.*element.slot;
        if (elementClass == nullptr || klass != ScriptArrayClass(elementClass, 1))
            continue;
        // Starts at -1 so that a count that was never read is refused along with negative ones.
        int32_t count = -1;
        packer.Serialize(count);
        // The product is taken in 64 bits, as 2,000,000,000 quaternions of 16 bytes would overflow
        // 32. It is compared with the unread bytes before the array is allocated, so a short call
        // can't ask for a huge array: three Vector3 need 36 unread bytes.
        const int64_t bytes = static_cast<int64_t>(count) * element.size;
        if (!packer.IsReadOk() || count < 0 || bytes > static_cast<int64_t>(stream.GetNumberOfUnreadBits() / 8))
            return false;
        ScriptingArrayPtr array = NewScriptArray(elementClass, count);
        if (array == nullptr)
            return false;
        // An empty array has no element 0 to take the address of. The pointer then stays null, and
        // the bool check below runs over an empty range.
        uint8_t* elements = count > 0 ? static_cast<uint8_t*>(ScriptArrayElementAddress(array, 0, element.size)) : nullptr;
        if (count > 0 && !stream.ReadBytes(elements, static_cast<uint32_t>(bytes)))
            return false;
        // A bool is the byte 0 or 1: any other value would be read by the
        // script as neither.
        if (element.slot == &CommonScriptClasses::boolean &&
            std::any_of(elements, elements + bytes, [](uint8_t value) { return value > 1; }))
            return false;
        slot = array;
        return true;
    }
    return false;
}
} // namespace

// Each name gets the same handler, NetworkView::ReceiveRPC, which tells calls apart by the name
// they carry. A repeated name is stored once but still handed to the managers again. Whether a
// method has the RPC attribute is checked when a call arrives, in FindRPCMethod.
void RegisterScriptRPC(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    std::vector<std::string>& names = RPCNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    NetworkManager::RegisterRPCWithEveryManager(name, &NetworkView::ReceiveRPC);
}

const std::vector<std::string>& GetScriptRPCNames()
{
    return RPCNames();
}

void InstallRPCRegistrationHook()
{
    SetScriptMethodRegistrationHook(&RegisterScriptRPC);
    SetNetworkScriptStateSerializer(&SerializeScriptState);
}

// Clears both hooks that InstallRPCRegistrationHook sets; a hook added there has to be cleared
// here too.
void RemoveRPCRegistrationHook()
{
    SetScriptMethodRegistrationHook(nullptr);
    SetNetworkScriptStateSerializer(nullptr);
}

// Reads the view ID, three mode bits, for mode 3 a relay bit with a target player if it is set,
// and then the arguments. The checks go from sender to view to group, and the call is passed on
// before it runs here. After the header the read offset stands at the first argument, which the
// later steps depend on.
void NetworkView::ReceiveRPC(RpcParameters* call)
{
    NetworkManager* manager = GetNetworkManager();
    if (call == nullptr || manager == nullptr)
        return;
    const char* name = call->name != nullptr ? call->name : "";
    // The size is given in bits and rounded up to whole bytes: 13 bits make 2 bytes.
    BitStream stream(call->input, call->input != nullptr ? (call->numberOfBitsOfData + 7) / 8 : 0, false);
    NetworkViewID viewID;
    const bool named = viewID.Unpack(stream);
    // The low two bits hold the kind of call and the bit of value 4 marks it as buffered: 6 is
    // kind 2, buffered. A call too short to hold a mode counts as 0.
    uint8_t mode = 0;
    if (!stream.ReadBits(&mode, 3, true))
        mode = 0;
    if (manager->GetDebugLevel() >= 2)
        manager->NetLogFull(nullptr, "Received RPC '%s'- mode %d - sender %s", name, mode & 3, call->sender.ToString().c_str());

    // A server runs and passes on calls of joined players only: a peer
    // without a player record would otherwise reach every player.
    if (manager->IsServer() && manager->FindPlayerRecord(call->sender) == nullptr)
    {
        manager->NetLogError(nullptr, "RPC '%s' from %s was ignored: it is not a connected player.", name, call->sender.ToString().c_str());
        return;
    }
    // The all-zero identifier is that of views not given one yet (and what a
    // short call reads as): it names no view to run or pass the call on for.
    if (!named || viewID == NetworkViewID())
    {
        manager->NetLogError(nullptr, "RPC '%s' from %s was refused: it names no view", name,
                             call->sender.ToString().c_str());
        return;
    }
    bool relay = false;
    // The relay bit is there just for kind 3, and reading it moves the offset past it. When it is
    // clear, the arguments follow directly and the call goes on to the normal path below.
    if ((mode & 3) == 3 && stream.GetNumberOfUnreadBits() > 0 && stream.Read(relay) && relay)
    {
        // A server passes such calls on with the bit cleared: one asking a
        // client to pass it on would have the client send it to its server
        // as a call of its own, for whichever peer it is linked to.
        if (!manager->IsServer())
        {
            manager->NetLogError(nullptr, "RPC '%s' from %s was refused: only a server passes a call on to one player", name,
                                 call->sender.ToString().c_str());
            return;
        }
        int32_t target = -1;
        stream.Read(target);
        manager->NetLogFull(nullptr, "Relay RPC to specifc target - player ID %s", FormatInt(target).c_str());
        // Builds the call again with the same view ID and mode but a cleared relay bit, so that
        // the receiving player runs it instead of trying to pass it on. The target is left out, as
        // it would otherwise be read as the first argument.
        BitStream forward;
        viewID.Pack(forward);
        forward.WriteBits(&mode, 3, true);
        forward.Write0();
        const uint32_t unreadBits = stream.GetNumberOfUnreadBits();
        const uint32_t unreadBytes = (unreadBits + 7) / 8;
        uint8_t stackBuffer[kRPCForwardStackBytes];
        std::unique_ptr<uint8_t[]> heapBuffer;
        uint8_t* buffer = stackBuffer;
        // Up to 1984 unread bytes use the stack buffer, since 1984 + 15 is exactly 1999; from 1985
        // on the heap is used. The heap buffer is declared outside this block so that it lives
        // until the copy is done.
        if (unreadBytes + 15 > kRPCForwardStackBytes)
        {
            heapBuffer.reset(new uint8_t[unreadBytes]);
            buffer = heapBuffer.get();
        }
        // Copied by the exact number of bits and not in whole bytes, so no padding is added after
        // the last argument.
        if (unreadBits > 0 && stream.ReadBits(buffer, unreadBits, true))
            forward.WriteBits(buffer, unreadBits, true);
        manager->RelayRPCToPlayer(name, &forward, target);
        return;
    }

    NetworkView* view = manager->FindNetworkView(viewID);
    if (view == nullptr)
    {
        manager->NetLogError(nullptr, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                             viewID.ToString().c_str());
        return;
    }
    if (!manager->MayReceiveGroup(call->sender, static_cast<int>(view->GetGroup())))
    {
        manager->NetLogInfo(view, "RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // Points into the call record, so it is good just while the call is being handled; null says
    // that the call has no timestamp.
    const uint64_t* timestamp = call->hasTimestamp ? &call->timestamp : nullptr;
    // Passing the call on logs, and a log handler may destroy the view: a
    // view gone by then runs nothing.
    const ObjectLifeCheck life(*view);
    // A buffered call goes to late joiners for as long as it stays: the
    // identifiers its arguments name must not be handed out again meanwhile.
    std::vector<NetworkViewID> argumentIDs;
    // The IDs are collected before RelayRPC because they are passed to it. The collecting puts the
    // read offset back, so the relay still starts at the first argument.
    if (manager->IsServer() && (mode & 4) != 0)
    {
        if (GameObject* gameObject = view->GetGameObjectPtr())
            CollectRPCArgumentViewIDs(*gameObject, name, stream, argumentIDs);
    }
    manager->RelayRPC(name, mode, viewID, view->GetGroup(), timestamp, call->sender, &stream, &argumentIDs);
    if (!life.IsAlive())
        return;
    if (GameObject* gameObject = view->GetGameObjectPtr())
        InvokeRPCOnGameObject(*gameObject, name, stream, call->sender, viewID, call->hasTimestamp ? call->timestamp : 0, view);
}

// Tries the scripts in component order and returns true at the first call that completes.
// Arguments that don't fit, or a method that throws, move the search to the next script with a
// method of that name, while a negative answer from FindRPCMethod ends it. The view is used just
// as context for log lines and may be null.
bool InvokeRPCOnGameObject(GameObject& gameObject, const char* name, BitStream& stream, const SystemAddress& sender,
                           const NetworkViewID& viewID, uint64_t timestamp, NetworkView* view)
{
    const uint32_t start = stream.GetReadOffset();
    // A called method may destroy its behaviour, the view or the whole game
    // object: after each call they are found again by their ids.
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    const InstanceID viewInstanceID = view != nullptr ? view->GetInstanceID() : 0;
    GameObject* holder = &gameObject;
    bool found = false;
    for (int i = 0; i < holder->GetComponentCount(); ++i)
    {
        if (holder->GetComponentClassIDAtIndex(i) != DurnexBehaviour::kClassID)
            continue;
        DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(holder->GetComponentAtIndex(i));
        ScriptMethodRef method;
        const int answer = FindRPCMethod(behaviour, name, method, view);
        if (answer < 0)
            return false;
        if (answer == 0)
            continue;
        const InstanceID behaviourID = behaviour->GetInstanceID();
        // An earlier attempt may have used up some of the arguments, so each one starts again at
        // the first.
        stream.SetReadOffset(start);
        if (UnpackAndInvokeRPC(*behaviour, method, stream, sender, viewID, timestamp, view))
            return true;
        found = true;
        holder = static_cast<GameObject*>(FindLiveObject(gameObjectID));
        if (holder == nullptr)
            return false;
        view = viewInstanceID != 0 ? static_cast<NetworkView*>(FindLiveObject(viewInstanceID)) : nullptr;
        // Go on after the behaviour, or from the one that took its place.
        const int count = holder->GetComponentCount();
        // The loop's ++i follows, so i is set to one before the next index. With scripts A, B, C
        // and B just tried at 1: if all remain, next is 2; if the call destroyed A, B is found at
        // 0 and next is 1, which is C; if B itself is gone, next stays 1, where C now is.
        int next = i;
        for (int j = 0; j < count; ++j)
        {
            const Component* component = holder->GetComponentAtIndex(j);
            if (component != nullptr && component->GetInstanceID() == behaviourID)
            {
                next = j + 1;
                break;
            }
        }
        i = next - 1;
    }
    // A failed attempt has already logged its own reason, so the line about a missing function
    // would be wrong here.
    if (found)
        return false;
    LogRPCError(FormatString("RPC call failed because the function '%s' does not exist in any script attached to'%s'", name,
                             gameObject.GetName()),
                view);
    return false;
}

// Decodes the arguments as a real call would, but runs no method, and appends the view IDs found
// in them, both single ones and those inside arrays. IDs already in the list are kept, and
// duplicates aren't removed.
void CollectRPCArgumentViewIDs(GameObject& gameObject, const char* name, BitStream& stream, std::vector<NetworkViewID>& ids)
{
    const CommonScriptClasses* common = Common();
    if (common == nullptr || common->networkViewID == nullptr)
        return;
    const ScriptClass idArray = ScriptArrayClass(common->networkViewID, 1);
    const uint32_t start = stream.GetReadOffset();
    // The search of InvokeRPCOnGameObject, without its errors: it stops
    // where that one stops, and takes the first method whose parameters
    // the arguments fill.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != DurnexBehaviour::kClassID)
            continue;
        DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(gameObject.GetComponentAtIndex(i));
        // This and the two breaks below stand for the cases where FindRPCMethod answers -1: not a
        // script, a script that isn't loaded, and a method without the RPC attribute. A change to
        // the rules there has to be repeated here.
        if (behaviour == nullptr || !IsClassDerivedFrom(behaviour->GetClassID(), DurnexBehaviour::kClassID))
            break;
        const ScriptMethodRef method = behaviour->FindScriptMethod(name);
        if (method.IsNull())
        {
            if (behaviour->GetInstance() == nullptr)
                break;
            continue;
        }
        if (common->rpc == nullptr || !ScriptMethodHasAttribute(method, common->rpc))
            break;
        const int32_t count = ScriptMethodParamCount(method);
        // Must come before the decoding, as the two arrays below have room for kMaxRPCParameters
        // entries. UnpackAndInvokeRPC turns such a method down as well, and the search there also
        // goes on.
        if (count > kMaxRPCParameters)
            continue;
        stream.SetReadOffset(start);
        BlockPool pool(kRPCArgumentBlockSize, kMemTempAlloc);
        void* slots[kMaxRPCParameters] = {};
        ScriptClass classes[kMaxRPCParameters] = {};
        StateStreamPacker packer(stream, true);
        // An empty record will do: it is needed to fill a message info parameter, which takes no
        // bits and names no argument ID.
        const NetworkMessageInfo info;
        bool filled = true;
        for (int32_t p = 0; filled && p < count; ++p)
        {
            classes[p] = ScriptClassOfType(ScriptMethodParamType(method, p));
            filled = UnpackRPCArgument(classes[p], *common, packer, stream, pool, info, slots[p]);
        }
        // The packer is tested after the loop because most types don't report a short stream
        // themselves. IDs are added just once the whole list has decoded, so a method that doesn't
        // fit leaves none behind.
        if (!filled || !packer.IsReadOk())
            continue;
        for (int32_t p = 0; p < count; ++p)
        {
            if (classes[p] == common->networkViewID)
                ids.push_back(*static_cast<const NetworkViewID*>(slots[p]));
            else if (classes[p] == idArray && slots[p] != nullptr)
            {
                // The script's NetworkViewID: level prefix, identifier, type.
                ScriptingArrayPtr array = static_cast<ScriptingArrayPtr>(slots[p]);
                const int32_t length = ScriptArrayLength(array);
                for (int32_t e = 0; e < length; ++e)
                {
                    // The element is copied out as three plain words and the ID is built again
                    // from them: {2, 15, kScene} becomes scene ID 15 with level prefix 2. An
                    // element whose type word is neither of the two kinds is skipped.
                    uint32_t words[3] = {};
                    std::memcpy(words, ScriptArrayElementAddress(array, e, static_cast<int32_t>(sizeof(words))), sizeof(words));
                    if (words[2] != NetworkViewID::kAllocated && words[2] != NetworkViewID::kScene)
                        continue;
                    NetworkViewID id = words[2] == NetworkViewID::kScene ? NetworkViewID::MakeSceneID(words[1])
                                                                          : NetworkViewID::MakeAllocatedID(words[1]);
                    id.SetLevelPrefix(words[0]);
                    ids.push_back(id);
                }
            }
        }
        break;
    }
    // Reached by each way out of the loop. ReceiveRPC goes on to relay and run the call from this
    // same stream and needs the offset back at the first argument.
    stream.SetReadOffset(start);
}

// Answers 1 with `method` set, 0 when a loaded script simply lacks the method, and -1 when the
// search has to stop. The 0 isn't logged, because another script on the object may have the
// method; each -1 logs its own reason first.
int FindRPCMethod(DurnexBehaviour* behaviour, const char* name, ScriptMethodRef& method, NetworkView* view)
{
    method = ScriptMethodRef();
    if (behaviour == nullptr || !IsClassDerivedFrom(behaviour->GetClassID(), DurnexBehaviour::kClassID))
    {
        LogRPCError("RPC call failed because the observed object is not a script.", view);
        return -1;
    }
    const ScriptMethodRef candidate = behaviour->FindScriptMethod(name);
    if (!candidate.IsNull())
    {
        const CommonScriptClasses* common = Common();
        if (common != nullptr && common->rpc != nullptr && ScriptMethodHasAttribute(candidate, common->rpc))
        {
            method = candidate;
            return 1;
        }
        LogRPCError(FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add the "
                                 "RPC attribute in front of the function declaration",
                                 name, ScriptClassName(ScriptMethodClass(candidate))),
                    view);
        return -1;
    }
    // The method wasn't found. An existing instance shows that the script did load, so the name is
    // merely absent; without one, nothing can be said about its methods.
    if (behaviour->GetInstance() != nullptr)
        return 0;
    LogRPCError(FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.", name), view);
    return -1;
}

// Decodes one argument for each declared parameter and then calls the method. False means that the
// arguments didn't fit or that the method threw; both are logged here, and the caller may then try
// another script.
bool UnpackAndInvokeRPC(DurnexBehaviour& behaviour, ScriptMethodRef method, BitStream& stream, const SystemAddress& sender,
                        const NetworkViewID& viewID, uint64_t timestamp, NetworkView* view)
{
    const int32_t count = ScriptMethodParamCount(method);
    const CommonScriptClasses* common = Common();
    // The slots point into this pool, so it has to outlive the call to the method.
    BlockPool pool(kRPCArgumentBlockSize, kMemTempAlloc);
    void* slots[kMaxRPCParameters] = {};
    StateStreamPacker packer(stream, true);
    NetworkMessageInfo info;
    // The division turns a timestamp of 2500 into 2.5; a call without one arrives as 0 and stays
    // 0.
    info.timestamp = static_cast<double>(timestamp) / 1000.0;
    NetworkManager* manager = GetNetworkManager();
    // The instantiating peer's own copy was sent by itself.
    if (manager != nullptr && sender == manager->GetOwnAddress() && manager->FindPlayerRecord(sender) == nullptr)
        info.sender = manager->GetPlayerID();
    else
        info.sender = manager != nullptr ? manager->GetPlayerIDForAddress(sender) : -1;
    info.viewID = viewID;

    // The parameter count is tested before the loop, which would otherwise write past the end of
    // `slots`.
    bool supported = common != nullptr && count <= kMaxRPCParameters;
    for (int32_t i = 0; supported && i < count; ++i)
        supported = UnpackRPCArgument(ScriptClassOfType(ScriptMethodParamType(method, i)), *common, packer, stream, pool, info, slots[i]);
    if (!supported || !packer.IsReadOk())
    {
        LogRPCError(FormatString("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.",
                                 ScriptMethodName(method), ScriptClassName(ScriptMethodClass(method))),
                    view);
        return false;
    }
    // The method may destroy its behaviour: only its id is used afterwards.
    const InstanceID behaviourID = behaviour.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptMethod(method, behaviour.GetInstance(), slots, count, &exception, false);
    if (exception != nullptr)
    {
        LogScriptException(exception, behaviourID, "");
        return false;
    }
    // A returned object may be a coroutine to start. The method could have destroyed its own
    // script, so the reference is used again just after the ID is found to be alive still.
    if (result != nullptr && FindLiveObject(behaviourID) != nullptr)
        behaviour.TryStartCoroutineForMethod(method, result);
    return true;
}

// Lets a script's OnSerializeNetworkView read or write through the given packer, by wrapping it in
// a script BitStream object. Returns false without calling anything if the component isn't an
// active, valid script with that method. After a call the result is whether the packer has written
// changes; an exception is logged but doesn't alter that.
bool SerializeScriptState(Component& component, StateStreamPacker& packer, const NetworkMessageInfo& info)
{
    if (!IsClassDerivedFrom(component.GetClassID(), DurnexBehaviour::kClassID))
        return false;
    DurnexBehaviour& behaviour = static_cast<DurnexBehaviour&>(component);
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    const CommonScriptClasses* common = Common();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !behaviour.IsInstanceValid() || common == nullptr ||
        common->bitStream == nullptr)
        return false;
    const ScriptMethodRef method = behaviour.GetCachedMethod(kSlotOnSerializeNetworkView);
    const ScriptField pointerField = FindScriptField(common->bitStream, "m_Ptr");
    if (method.IsNull() || pointerField == nullptr)
        return false;
    ScriptingObjectPtr bitStream = NewScriptObject(common->bitStream);
    if (bitStream == nullptr)
        return false;
    // The packer's address is written straight into the object's m_Ptr field. It is cleared after
    // the call, also when the script threw: the packer belongs to the caller, and a script that
    // kept the object would otherwise reach it through a stale pointer.
    void** pointer = reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(bitStream) + ScriptFieldOffset(pointerField));
    *pointer = &packer;
    // The script gets a copy, so nothing it does to the record reaches the caller's const one.
    NetworkMessageInfo record = info;
    void* arguments[2] = {bitStream, &record};
    const InstanceID behaviourID = behaviour.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    // A method declared with just the stream gets one argument, and one that also takes the
    // message info gets both.
    InvokeScriptMethod(method, behaviour.GetInstance(), arguments, std::min<int32_t>(ScriptMethodParamCount(method), 2), &exception, false);
    if (exception != nullptr)
        LogScriptException(exception, behaviourID, "");
    *pointer = nullptr;
    return packer.HasWrittenChanges();
}

// The way back from a script's BitStream object to the packer that SerializeScriptState stored in
// it. The result is null once that call has ended, so callers have to test it.
StateStreamPacker* GetScriptBitStreamPacker(ScriptingObjectPtr bitStream)
{
    const CommonScriptClasses* common = Common();
    // The class is checked before the field is read, because the offset is applied to raw memory
    // and would hit unrelated data in an object of another class.
    if (bitStream == nullptr || common == nullptr || !ScriptObjectIsInstanceOf(bitStream, common->bitStream))
        return nullptr;
    const ScriptField pointerField = FindScriptField(common->bitStream, "m_Ptr");
    if (pointerField == nullptr)
        return nullptr;
    return *reinterpret_cast<StateStreamPacker**>(reinterpret_cast<uint8_t*>(bitStream) + ScriptFieldOffset(pointerField));
}
