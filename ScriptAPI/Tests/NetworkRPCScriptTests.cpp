// Remote procedure calls arriving in game scripts: a server and clients, each
// a network manager on 127.0.0.1 pumped with itself in slot 13, with the
// same game object (a network view and game scripts) on every side. Calls go
// out through a peer's RPC send and arrive through the manager's pump, are
// unpacked against the script method's parameters (the engine's own script
// classes: NetworkMessageInfo, NetworkViewID, Vector3 ...) and run in it.
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "Platform/NetPeer/BitStream.h"
#include "Platform/NetPeer/StringCompressor.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPCDispatch.h"
#include "Runtime/Network/NetworkStateSerializers.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateStreamPacker.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/NetworkTypes.h"
#include "ScriptAPI/ScriptAttributes.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Tests/PhysicsWorldScope.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"
#include <cmath>

namespace NetworkRPCScriptTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// The same name has to reach StartEngine and InstallScriptManager in SetUp and the script
// component written by WriteNetworkPrefabFile; under another name the file's RPCReceiver would not
// be found in the image registered here.
constexpr const char* kRPCImage = "RPCScripts.dll";

// What the scripts heard, one line per call, labelled with the side (the
// manager in slot 13) it ran on.
std::vector<std::string>& Heard()
{
    // A process-wide journal: it outlives a test, so SetUp and TearDown both empty it. Since all
    // sides run in this one process, their calls share it, and the order of its lines is the order
    // in which the calls ran.
    static std::vector<std::string> s_Heard;
    return s_Heard;
}
std::string& CurrentSide()
{
    // Set by AsCurrent around its body and empty otherwise. A script that runs outside AsCurrent
    // therefore writes a line that starts with ": ", which matches none of the expected lines.
    static std::string s_Side;
    return s_Side;
}
void Hear(const std::string& line)
{
    // Points with three elements on the server gives "server: Points 3 1 2 3". Tests compare such
    // lines as whole strings, so a change of wording or spacing here has to be made in the
    // expectations too.
    Heard().push_back(CurrentSide() + ": " + line);
}

// Most methods turn their arguments into one line, so a wrongly unpacked argument shows up as a
// different line. AddSide puts this script on the object before SecondReceiver, and the tests of
// the walk over the scripts depend on that order.
class RPCReceiver : public E::DurnexBehaviour
{
public:
    // The sender writes the number and the text; the last parameter takes nothing from the stream
    // and is filled in by the receiving side from the call's timestamp, sender and view.
    void Greet(int32_t number, Ref<System::String> text, E::NetworkMessageInfo info)
    {
        // std::to_string prints a double with six decimals, so a call stamped 123456 ms reads
        // "123.456000". Expectations have to be built with std::to_string as well, not typed as
        // 123.456. A null text is written as "null" rather than read, so a call that ran with one
        // would still leave a line.
        Hear("Greet " + std::to_string(number) + " " + (text ? Durnex::StringToUtf8(text) : std::string("null")) + " at " +
             std::to_string(info.get_timestamp()) + " from " + std::to_string(info.get_sender().get_index()) + " view " +
             std::to_string(info.get_networkViewID().get_id()));
    }
    void Points(Ref<Durnex::Array<E::Vector3>> points)
    {
        // The first number is the length, or -1 for a null array, and the y values follow, cut to
        // whole numbers. Three points with y = 1, 2, 3 give "Points 3 1 2 3".
        std::string line = "Points " + std::to_string(points ? points->Length() : -1);
        // The array reference is tested before its length on each round, so a null array ends the
        // loop at once.
        for (int32_t i = 0; points && i < points->Length(); ++i)
            line += " " + std::to_string(static_cast<int>((*points)[i].y));
        Hear(line);
    }
    void Flags(Ref<Durnex::Array<bool>> flags)
    {
        std::string line = "Flags";
        for (int32_t i = 0; flags && i < flags->Length(); ++i)
            line += (*flags)[i] ? " on" : " off";
        Hear(line);
    }
    // The four floats the tests send for this parameter are refused as a mismatch, so this line
    // must not appear in the journal.
    void Tint(E::Color) { Hear("Tint"); }
    // Calls naming other views: one, or several.
    void Follow(E::NetworkViewID target) { Hear("Follow " + std::to_string(target.get_id())); }
    void FollowAll(Ref<Durnex::Array<E::NetworkViewID>> targets)
    {
        std::string line = "FollowAll";
        for (int32_t i = 0; targets && i < targets->Length(); ++i)
            line += " " + std::to_string((*targets)[i].get_id());
        Hear(line);
    }
    // Registered without the attribute, while SecondReceiver has a marked method of the same name.
    // A line from either one would mean that the search went on past the unmarked method.
    void Unmarked(int32_t) { Hear("Unmarked"); }
    // Writes nothing to the journal: the recorded exception shows that it ran, and "Second Raises"
    // shows that the walk went on after it.
    void Raises() { Durnex::ThrowInvalidOperationException("remote call failed"); }
    // Being a coroutine, the body does not run when the method is called but when the returned
    // enumerator is advanced. It halts at the co_yield, so the second line appears only if
    // something advances it a second time.
    Durnex::Enumerator Sequence()
    {
        Hear("Sequence first step");
        co_yield nullptr;
        Hear("Sequence second step");
    }
    // Registered without the attribute, as it is a message of the instantiation and not a remote
    // call. The index it prints is the instantiating player's: 0 for the server.
    void OnNetworkInstantiate(E::NetworkMessageInfo info) { Hear("Instantiated from " + std::to_string(info.get_sender().get_index())); }
};

// A second script on the same object whose Unmarked carries the attribute.
class SecondReceiver : public E::DurnexBehaviour
{
public:
    void Unmarked(int32_t) { Hear("Second Unmarked"); }
    // Does not raise, despite its name. It is reached only after RPCReceiver's method of that name
    // has raised.
    void Raises() { Hear("Second Raises"); }
};

// What a vanishing script takes away in its call before it raises.
enum VanishTarget : int32_t
{
    // The values travel through the scripts' int32_t field `target`, hence the fixed underlying
    // type. VanishNow treats a value other than the first two as the view.
    kVanishGameObject,
    kVanishItself,
    kVanishView,
};

// A free function, so the coroutine holds no pointer to the script that was destroyed before it
// was made. Its line is written only if somebody starts the enumerator, which must not happen once
// the object is gone.
Durnex::Enumerator StepsAfterVanishing()
{
    Hear("Steps first step");
    co_yield nullptr;
}

// Destroys its game object, itself or the object's network view at once,
// then raises; or hands back a coroutine once its game object is gone.
void VanishNow(E::DurnexBehaviour* script, int32_t target)
{
    // Fetched before anything is destroyed: the last branch needs the game object to find the view
    // by its class name, so that object must have a network view when the target is kVanishView.
    Ref<E::GameObject> holder = script->get_ownerGameObject();
    // DestroyImmediate takes effect before it returns, so whatever the caller does next, raising
    // included, already happens without the destroyed object.
    if (target == kVanishGameObject)
        E::Object::DestroyImmediate(Ref<E::Object>(holder.Get()));
    else if (target == kVanishItself)
        E::Object::DestroyImmediate(Ref<E::Object>(script));
    else
        E::Object::DestroyImmediate(Ref<E::Object>(holder->GetComponent(SceneTest::S("NetworkView")).Get()));
}

class Vanisher : public E::DurnexBehaviour
{
public:
    // Has to be set before the call arrives; VanishWithSteps does not look at it and always
    // destroys the game object.
    int32_t target;
    void Vanish()
    {
        // Noted before the destruction, so the journal proves that the call ran exactly once even
        // when its script no longer exists.
        Hear("Vanish");
        VanishNow(this, target);
        // Raised after the destruction, so the exception has to be logged for a script whose
        // engine object may be gone already. The test compares the logged instance ID with the one
        // it saved beforehand.
        Durnex::ThrowInvalidOperationException("vanished");
    }
    Durnex::Enumerator VanishWithSteps()
    {
        // The object goes first and the enumerator is made afterwards, so the caller receives a
        // valid coroutine with no live script to run it on.
        E::Object::DestroyImmediate(Ref<E::Object>(get_ownerGameObject().Get()));
        return StepsAfterVanishing();
    }
};

// Scripts after a vanishing one on the same object: one whose Vanish
// carries the attribute, one whose does not.
class LaterReceiver : public E::DurnexBehaviour
{
public:
    void Vanish() { Hear("Later Vanish"); }
};
class UnmarkedLater : public E::DurnexBehaviour
{
public:
    void Vanish() { Hear("Unmarked Later Vanish"); }
};

// Packs (or unpacks) one int and one float through the engine's stream,
// then raises when told to; when told to vanish it destroys its target
// (itself, its game object or its view) between the two.
class StateWriter : public E::DurnexBehaviour
{
public:
    // One method serves both directions: when the stream writes, the fields are the source; when
    // it reads, they are overwritten with what arrived. A copy that starts with number 0 therefore
    // shows by this field whether a state reached it.
    int32_t number;
    float value;
    bool raise;
    bool vanish;
    // Read only when `vanish` is set. kVanishView needs a network view on the same object.
    int32_t target;
    void OnSerializeNetworkView(Ref<E::BitStream> stream, E::NetworkMessageInfo)
    {
        // Kept beyond the call on purpose, so that a test can check that the stream lost its
        // packer once the serializer returned.
        lastStream = stream;
        StateStreamPacker* packer = GetScriptBitStreamPacker(stream.Get());
        if (packer == nullptr)
            return;
        // The order int, then float is the format of the state; the test's reader and
        // CallRemovingReader unpack in this same order.
        packer->Serialize(number);
        if (vanish)
            VanishNow(this, target);
        // Placed between the two values, so a raising writer leaves just the int behind: 32 bits,
        // which the test counts. With `vanish` set too, the target is already destroyed when the
        // exception leaves the method.
        if (raise)
            Durnex::ThrowInvalidOperationException("state failed");
        packer->Serialize(value, kNetworkPositionDelta);
    }
    Ref<E::BitStream> lastStream;
};

// Reads one int and one float of a state, asking its manager between the
// two to remove buffered calls (a client sends that request at once).
class CallRemovingReader : public E::DurnexBehaviour
{
public:
    // Takes the state a StateWriter packs, so both scripts must keep the same order and the same
    // delta for the float.
    int32_t number;
    float value;
    void OnSerializeNetworkView(Ref<E::BitStream> stream, E::NetworkMessageInfo)
    {
        StateStreamPacker* packer = GetScriptBitStreamPacker(stream.Get());
        if (packer == nullptr)
            return;
        packer->Serialize(number);
        // This is the manager in the slot, so the request comes from the right side only while
        // AsCurrent has that side installed, as PumpUntil does around each NetworkUpdate.
        NetworkManager* manager = GetNetworkManager();
        // Done only while reading, in the middle of the state. The request is packed and sent from
        // inside the receive, so it must not touch the stream that still holds the float.
        if (packer->IsReading() && manager != nullptr)
            manager->RemoveRPCs(manager->GetPlayerID(), NetworkViewID(), 0xFFFFFFFFu);
        // The value that proves the point: if the request had taken the place of the incoming
        // state, this would yield something other than the 2.5 that was sent.
        packer->Serialize(value, kNetworkPositionDelta);
    }
};

// Handed to StartEngine, which fills the image through it. The strings given to Method and Field
// are the names by which calls and fields are looked up; the test calls name their methods by
// them.
void RegisterRPCScripts(Durnex::Image* image)
{
    using namespace Durnex;
    // The engine image comes first, because the attribute class and the parent class used below
    // belong to it.
    OpenImage("OrvelEngine.dll");
    Class* rpc = ClassOf<E::RPC>();
    // Marks a method as callable from the network. Registered without it are RPCReceiver's
    // Unmarked and OnNetworkInstantiate, UnmarkedLater's Vanish, and the two serializers, which
    // are engine messages. Adding it to Unmarked or to UnmarkedLater would take away what their
    // tests check.
    const MemberOptions remote{.attributes = {Attr(rpc)}};
    ClassBuilder<RPCReceiver>(image, "", "RPCReceiver")
        .Parent<E::DurnexBehaviour>()
        .Method<&RPCReceiver::Greet>("Greet", remote)
        .Method<&RPCReceiver::Points>("Points", remote)
        .Method<&RPCReceiver::Flags>("Flags", remote)
        .Method<&RPCReceiver::Tint>("Tint", remote)
        .Method<&RPCReceiver::Follow>("Follow", remote)
        .Method<&RPCReceiver::FollowAll>("FollowAll", remote)
        .Method<&RPCReceiver::Unmarked>("Unmarked")
        .Method<&RPCReceiver::Raises>("Raises", remote)
        .Method<&RPCReceiver::Sequence>("Sequence", remote)
        .Method<&RPCReceiver::OnNetworkInstantiate>("OnNetworkInstantiate")
        .Build();
    ClassBuilder<SecondReceiver>(image, "", "SecondReceiver")
        .Parent<E::DurnexBehaviour>()
        .Method<&SecondReceiver::Unmarked>("Unmarked", remote)
        .Method<&SecondReceiver::Raises>("Raises", remote)
        .Build();
    ClassBuilder<Vanisher>(image, "", "Vanisher")
        .Parent<E::DurnexBehaviour>()
        .Field("target", &Vanisher::target)
        .Method<&Vanisher::Vanish>("Vanish", remote)
        .Method<&Vanisher::VanishWithSteps>("VanishWithSteps", remote)
        .Build();
    ClassBuilder<LaterReceiver>(image, "", "LaterReceiver")
        .Parent<E::DurnexBehaviour>()
        .Method<&LaterReceiver::Vanish>("Vanish", remote)
        .Build();
    // The same method name as in LaterReceiver, but unmarked: the walk must report it instead of
    // running it.
    ClassBuilder<UnmarkedLater>(image, "", "UnmarkedLater")
        .Parent<E::DurnexBehaviour>()
        .Method<&UnmarkedLater::Vanish>("Vanish")
        .Build();
    ClassBuilder<CallRemovingReader>(image, "", "CallRemovingReader")
        .Parent<E::DurnexBehaviour>()
        .Field("number", &CallRemovingReader::number)
        .Field("value", &CallRemovingReader::value)
        .Method<&CallRemovingReader::OnSerializeNetworkView>("OnSerializeNetworkView")
        .Build();
    // The writer's switches are ordinary script fields, set by the tests after AddComponent and
    // before the first state is packed.
    ClassBuilder<StateWriter>(image, "", "StateWriter")
        .Parent<E::DurnexBehaviour>()
        .Field("number", &StateWriter::number)
        .Field("value", &StateWriter::value)
        .Field("raise", &StateWriter::raise)
        .Field("vanish", &StateWriter::vanish)
        .Field("target", &StateWriter::target)
        .Field("lastStream", &StateWriter::lastStream)
        .Method<&StateWriter::OnSerializeNetworkView>("OnSerializeNetworkView")
        .Build();
}

::Object* NativeOf(System::Object* scriptObject)
{
    // Null in gives null out. The result has the engine's base type, and callers cast it down with
    // static_cast, so they must know the class of the object they pass.
    return scriptObject != nullptr ? static_cast<::Object*>(GetScriptObjectNativePtr(scriptObject)) : nullptr;
}

// The argument bits of a call on view `viewID` in `mode` (a relay to
// `target` when given), before its arguments.
void WriteRPCHeader(BitStream& stream, uint32_t viewID, uint8_t mode, int32_t target = -1)
{
    // The receiver reads the fields in this order: view, three bits of mode, then, for a relay,
    // the target. The arguments have to be written after this call and into the same stream.
    NetworkViewID::MakeSceneID(viewID).Pack(stream);
    // The low two bits choose who gets the call and the bit of value 4 asks the server to buffer
    // it. The mode `2 | 4` is 6: 6 & 3 is 2, so no target follows, and the call goes to all others
    // and is kept for late joiners.
    stream.WriteBits(&mode, 3, true);
    if ((mode & 3) == 3)
    {
        // In mode 3 a flag says whether a target follows. With the default of -1 the flag is false
        // and no number is written.
        stream.Write(target >= 0);
        if (target >= 0)
            stream.Write(target);
    }
}

// Runs a server and its clients in one process and one scene. A manager finds itself through the
// global slot, so each piece of work for a side goes through AsCurrent. Tests add the server first
// and then the clients, send with Call, and let PumpUntil move the packets.
class NetworkRPCScriptTest : public ::testing::Test
{
protected:
    struct Side
    {
        std::string label;
        // Destroyed by TearDown, whether it was made by AddSide or loaded from a file.
        NetworkManager* manager;
        Ref<E::GameObject> object;
        // A plain pointer that does not notice the view's destruction: a test that destroys the
        // shared object has to reset it.
        NetworkView* view;
    };

    void SetUp() override
    {
        // The journal and the label are statics, so what an earlier test left would otherwise be
        // counted here.
        Heard().clear();
        CurrentSide().clear();
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kRPCImage, &RegisterRPCScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kRPCImage);
        // The start-up installs its own log hook: listen from here on.
        m_Log.reset();
        // Made anew after the start-up, which leaves the test with a capture that hears the
        // engine's messages and holds none from the start-up itself.
        m_Log.emplace();
        ScriptComponentTest::LoggedExceptions().clear();
        // From here on exceptions that leave script code are recorded with their message and the
        // instance ID of the script, instead of going to the usual writer.
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
    }
    void TearDown() override
    {
        // Taken out first, so nothing raised while the sides are torn down is recorded into the
        // list released on the next line.
        SetScriptExceptionEntryWriter(nullptr);
        // Swapping with an empty vector gives the memory back, which clear() would not do; the
        // list is a static and would carry its storage past the test.
        std::vector<ScriptComponentTest::LoggedException>().swap(ScriptComponentTest::LoggedExceptions());
        // The connections close while managers, views and scripts are all still there, so no
        // packet can arrive for something half destroyed.
        for (Side& side : m_Sides)
            side.manager->GetPeer().Shutdown(0);
        // The scene goes before the managers because its network views are listed in them; the
        // managers must still exist when the views leave.
        EngineScriptStartup::DestroyScene();
        for (Side& side : m_Sides)
            DestroyObjectImmediate(side.manager);
        // The sides hold references to script objects, so they are dropped before the script
        // engine is stopped at the end.
        m_Sides.clear();
        // Set only by UseFolderOfFiles. The persistent manager goes before the folder it reads
        // from is removed.
        if (m_Files.has_value())
        {
            DestroyPersistentManager();
            ClearBaseDirectory();
            m_Files.reset();
        }
        SetManagerInContext(kNetworkManagerSlot, nullptr);
        Heard().clear();
        m_Log.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }

    void AsCurrent(Side& side, const std::function<void()>& body)
    {
        // The slot and the label change together, so a script's line always names the manager it
        // ran under.
        SetManagerInContext(kNetworkManagerSlot, side.manager);
        CurrentSide() = side.label;
        // An ASSERT in the body leaves only the body, not the test, and the reset below still
        // runs. A test that has to stop must check the result again after the call.
        body();
        CurrentSide().clear();
        // Leaves the slot empty rather than putting back what was there. Calls must not be nested:
        // after an inner AsCurrent, or a PumpUntil inside the body, the rest of the outer body
        // would run without a manager.
        SetManagerInContext(kNetworkManagerSlot, nullptr);
    }
    // Returns as soon as the condition holds, so the limit costs time only when something fails to
    // arrive. The condition is evaluated with an empty slot and no label and must not depend on a
    // current manager.
    bool PumpUntil(const std::function<bool()>& done, uint64_t limitMs = 3000)
    {
        const uint64_t deadline = NetPeer::GetTimeMs() + limitMs;
        while (NetPeer::GetTimeMs() < deadline)
        {
            // One round updates the sides in the order they were added, so a packet may need
            // several rounds to cross, and a relayed call more still.
            for (Side& side : m_Sides)
                AsCurrent(side, [&] { side.manager->NetworkUpdate(); });
            if (done())
                return true;
        }
        // Asked once more after the deadline. With a limit of 0 the loop is skipped and this is
        // the only check.
        return done();
    }
    void PumpFor(uint64_t ms)
    {
        // The condition never holds, so the full time is pumped. Tests use it before they check
        // that something did not arrive, where waiting for a condition would prove nothing.
        PumpUntil([] { return false; }, ms);
    }

    // A side with the shared game object: a network view (scene id 1) and
    // the receiving scripts. The server listens; a client joins it.
    // A side's manager is made from code unless `loaded` is given.
    Side& AddSide(const std::string& label, bool server, const std::function<void(NetworkManager&)>& beforeStart = nullptr,
                  NetworkManager* loaded = nullptr)
    {
        // A loaded manager is used as it is; it already holds what its file gave it, such as its
        // prefab table.
        NetworkManager* manager = loaded != nullptr ? loaded
                                                    : static_cast<NetworkManager*>(CreateObjectOfClass(NetworkManager::kClassID, 0,
                                                                                                       kMemBaseObject, kCreateObjectDefault));
        m_Sides.push_back({label, manager, Ref<E::GameObject>(), nullptr});
        // Tests keep this reference while they add more sides. A deque leaves it valid on
        // push_back; a vector could move its elements and leave it dangling.
        Side& side = m_Sides.back();
        // The object and its view are made with this side's manager in the slot, so the view
        // belongs to this side although all the objects share one scene.
        AsCurrent(side, [&] {
            System::Exception* raised = DurnexTest::RaisedBy([&] {
                side.object = Durnex::New<E::GameObject>(SceneTest::S("Networked"));
                // The order counts: calls are offered to the scripts in the order they were added,
                // so RPCReceiver comes before SecondReceiver.
                side.object->AddComponent<RPCReceiver>();
                side.object->AddComponent<SecondReceiver>();
            });
            ASSERT_EQ(raised, nullptr);
            GameObject* native = static_cast<GameObject*>(NativeOf(side.object.Get()));
            // Made through the engine and not by the script API, so the steps of a normal creation
            // are done by hand: add to the object, set defaults, configure, awake, and then give
            // the identifier.
            side.view = static_cast<NetworkView*>(CreateObjectOfClass(NetworkView::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            native->AddComponentInternal(side.view);
            side.view->ResetToDefaults();
            // The shared view carries calls and no state, so no state traffic mixes with what the
            // tests measure.
            side.view->SetStateSynchronization(NetworkView::kSyncOff);
            side.view->AwakeAfterLoad(kAwakeFromCode);
            // The same scene identifier on all sides is what lets a call sent by one side find the
            // matching object on another.
            side.view->SetViewID(NetworkViewID::MakeSceneID(1));
            // Runs before the server listens or the client connects. Prefabs have to be added here
            // when a joining client is to receive buffered instantiations, which can arrive as
            // soon as it is connected.
            if (beforeStart)
                beforeStart(*manager);
            // Port 0 lets the system choose a free port, so parallel runs do not collide. Clients
            // read it back from the first side, which is why the server must be added first.
            if (server)
                EXPECT_TRUE(manager->InitializeServer(4, 0, nullptr, "127.0.0.1"));
            else
                EXPECT_EQ(manager->OpenConnection("127.0.0.1", m_Sides.front().manager->GetPort(), nullptr), 0);
        });
        if (!server)
        {
            // Opening a connection only starts the handshake; the manager becomes a client after
            // several rounds. The pump stands outside the AsCurrent above, as it sets and clears
            // the slot itself.
            EXPECT_TRUE(PumpUntil([&] { return manager->IsClient(); })) << label << " did not join";
        }
        return side;
    }

    // Sends the call from the client `from` to its server, with a timestamp.
    void Call(Side& from, const char* name, const BitStream& parameters, uint64_t timestamp = 123456)
    {
        // Success means that the call was handed to the peer, not that it ran. Calls travel
        // reliably and in order, so once the last of several has been heard, the ones sent before
        // it have been dealt with too. The timestamp is in milliseconds and arrives in the script
        // as seconds.
        EXPECT_TRUE(from.manager->GetPeer().Rpc(name, &parameters, kNetReliableOrdered, from.manager->GetServerAddress(), false, &timestamp));
    }

    // Matches a part of the message, unlike CountHeard, so the text around it may differ.
    static size_t CountExceptions(const std::string& text)
    {
        size_t count = 0;
        for (const ScriptComponentTest::LoggedException& logged : ScriptComponentTest::LoggedExceptions())
            count += logged.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    size_t CountHeard(const std::string& line) const
    {
        size_t count = 0;
        // Compares whole lines, label included. The same call heard on another side, or with
        // another argument, does not count.
        for (const std::string& heard : Heard())
            count += heard == line ? 1 : 0;
        return count;
    }

    // Data files of the test in a folder of their own, read through a
    // PersistentManager; both go after the sides.
    void UseFolderOfFiles(const char* prefix)
    {
        // A manager left by someone else would not be destroyed by TearDown in the right order, so
        // none may exist yet.
        ASSERT_EQ(PersistentManagerInstance(), nullptr);
        m_Files.emplace(prefix);
        // The base folder is set before the persistent manager is made, as paths such as that of
        // the global managers file are resolved against it.
        SetBaseDirectory(m_Files->Path());
        ASSERT_NE(CreatePathNamePersistentManager(), nullptr);
    }

    DurnexManager* m_Manager = nullptr;
    // Optional so that it can be dropped and made again in SetUp and released at a chosen point in
    // TearDown.
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<TestSupport::TempDirectory> m_Files;
    // Sides keep their place as more are added.
    std::deque<Side> m_Sides;
};

TEST_F(NetworkRPCScriptTest, ArgumentsAreUnpackedByTheMethodsParameterTypes)
{
    AddSide("server", true);
    Side& client = AddSide("client", false);
    ASSERT_TRUE(client.manager->IsClient());

    BitStream greet;
    // View 1 is the shared object; mode 0 runs the call on the receiving server and nowhere else.
    WriteRPCHeader(greet, 1, 0);
    greet.Write(int32_t(42));
    // The limit of 4096 includes room for an ending, so the longest text sent is 4095 bytes, as
    // the next test shows.
    StringCompressor::EncodeString("hello", 4096, greet);
    Call(client, "Greet", greet, 123456);
    // 123456 ms becomes 123.456 s, printed "123.456000". The sender's index is the client's player
    // ID, and the view number is the one from the header.
    const std::string expected = "server: Greet 42 hello at " + std::to_string(123.456) + " from " +
                                 std::to_string(client.manager->GetPlayerID()) + " view 1";
    EXPECT_TRUE(PumpUntil([&] { return CountHeard(expected) == 1; })) << (Heard().empty() ? "" : Heard().back());

    BitStream points;
    WriteRPCHeader(points, 1, 0);
    // An array goes as a 32-bit count followed by its raw elements, here three points of three
    // floats, 36 bytes in all.
    points.Write(int32_t(3));
    for (float y : {1.0f, 2.0f, 3.0f})
    {
        const float point[3] = {0.0f, y, 0.0f};
        points.WriteBytes(point, sizeof(point));
    }
    Call(client, "Points", points);
    EXPECT_TRUE(PumpUntil([&] { return CountHeard("server: Points 3 1 2 3") == 1; }));

    // A count beyond the bits that follow, and a negative one: refused before any array.
    for (int32_t count : {1000, -1})
    {
        BitStream bad;
        WriteRPCHeader(bad, 1, 0);
        // A count of 1000 would need 12000 bytes and none follow; -1 is no length at all. If the
        // count were believed, an array would be allocated on the word of the sender.
        bad.Write(count);
        Call(client, "Points", bad);
    }
    const std::string mismatch = "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. "
                                 "'Points' of 'RPCReceiver'.";
    EXPECT_TRUE(PumpUntil([&] { return m_Log->CountContaining(mismatch) == 2; }));

    BitStream tint;
    WriteRPCHeader(tint, 1, 0);
    // Four floats are exactly the size of a colour, so the refusal comes from the parameter's type
    // and not from missing data.
    for (int i = 0; i < 4; ++i)
        tint.Write(1.0f);
    Call(client, "Tint", tint);
    EXPECT_TRUE(PumpUntil([&] {
        return m_Log->HasError("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. "
                               "'Tint' of 'RPCReceiver'.");
    }));
    EXPECT_EQ(CountHeard("server: Tint"), 0u);

    // The earlier good call is still the only one in the journal, so neither refused count ran the
    // method with an empty or null array.
    EXPECT_EQ(CountHeard("server: Points 3 1 2 3"), 1u) << "nothing ran for the refused calls";
}

// A string argument whose count is longer than a sender's string may be, or
// runs past the bits that follow, refuses the call: the method does not run
// with a null string (and the arguments after it unread from its bytes). A
// string arrives with as many bytes as its count names, a NUL among them too.
TEST_F(NetworkRPCScriptTest, AStringArgumentThatDoesNotDecodeRefusesTheCall)
{
    AddSide("server", true);
    Side& client = AddSide("client", false);
    ASSERT_TRUE(client.manager->IsClient());
    struct StringCase
    {
        // The count is written by hand as 16 bits, since EncodeString would not produce a count
        // that disagrees with its bytes.
        uint16_t count;
        uint32_t bytesSent;
    };
    // 5000 bytes are all present but too many; 4096 is one more than the longest allowed; 50 names
    // more bytes than the 3 that follow. The first two show that the limit holds even if the data
    // is complete.
    const StringCase cases[] = {{5000, 5000}, {4096, 4096}, {50, 3}};
    for (const StringCase& stringCase : cases)
    {
        BitStream greet;
        WriteRPCHeader(greet, 1, 0);
        greet.Write(int32_t(8));
        greet.Write(stringCase.count);
        const std::string bytes(stringCase.bytesSent, 'x');
        greet.WriteBytes(bytes.data(), stringCase.bytesSent);
        Call(client, "Greet", greet);
    }
    // The longest string a sender sends still arrives whole.
    BitStream longest;
    WriteRPCHeader(longest, 1, 0);
    longest.Write(int32_t(9));
    // 4095 bytes, one below the refused 4096, so the two cases together pin down the limit.
    const std::string text(4095, 'y');
    StringCompressor::EncodeString(text.c_str(), 4096, longest);
    Call(client, "Greet", longest);
    // A NUL among the bytes the count names is part of the text.
    BitStream withNul;
    WriteRPCHeader(withNul, 1, 0);
    withNul.Write(int32_t(10));
    // The length is given because a construction from the literal alone would end at the NUL and
    // keep "ab".
    const std::string nulText("ab\0cd", 5);
    withNul.Write(static_cast<uint16_t>(nulText.size()));
    withNul.WriteBytes(nulText.data(), static_cast<uint32_t>(nulText.size()));
    Call(client, "Greet", withNul);
    const std::string mismatch = "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. "
                                 "'Greet' of 'RPCReceiver'.";
    // Waits for both results, two calls heard and three refused, so the check does not pass before
    // the last call has been handled.
    EXPECT_TRUE(PumpUntil([&] { return Heard().size() == 2 && m_Log->CountContaining(mismatch) == 3; }));
    ASSERT_EQ(Heard().size(), 2u);
    // rfind with position 0 asks whether the line begins with the text. The end of the line, with
    // time and sender, is left open.
    EXPECT_EQ(Heard()[0].rfind("server: Greet 9 " + text + " at ", 0), 0u) << Heard()[0].substr(0, 40);
    EXPECT_EQ(Heard()[1].rfind("server: Greet 10 " + nulText + " at ", 0), 0u) << Heard()[1];
}

// A bool array arrives as its bytes: one that is neither 0 nor 1 refuses
// the call, as the script could not read it as a bool.
TEST_F(NetworkRPCScriptTest, ABoolArrayWithAByteOtherThanZeroOrOneIsRefused)
{
    AddSide("server", true);
    Side& client = AddSide("client", false);
    ASSERT_TRUE(client.manager->IsClient());
    // Writes the count and then one byte per flag, so it can send values that a sender's bool
    // could not hold.
    const auto flagsCall = [](std::vector<uint8_t> bytes) {
        auto call = std::make_unique<BitStream>();
        WriteRPCHeader(*call, 1, 0);
        call->Write(static_cast<int32_t>(bytes.size()));
        call->WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return call;
    };
    // In the first array the bad byte comes last: two good elements before it do not save the
    // call.
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{1, 0, 2}, std::vector<uint8_t>{0xFF}})
        Call(client, "Flags", *flagsCall(bytes));
    // Sent last on the ordered channel. When it has been heard, both refusals have been logged, so
    // their count can be checked at once.
    Call(client, "Flags", *flagsCall({1, 0, 1}));
    EXPECT_TRUE(PumpUntil([&] { return CountHeard("server: Flags on off on") == 1; }));
    const std::string mismatch = "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. "
                                 "'Flags' of 'RPCReceiver'.";
    EXPECT_EQ(m_Log->CountContaining(mismatch), 2u);
    EXPECT_EQ(Heard(), std::vector<std::string>{"server: Flags on off on"});
}

TEST_F(NetworkRPCScriptTest, TheSearchStopsAtAMethodWithoutTheAttributeAndGoesOnPastAFailedCall)
{
    Side& server = AddSide("server", true);
    Side& client = AddSide("client", false);
    (void)server;

    BitStream unmarked;
    WriteRPCHeader(unmarked, 1, 0);
    // The argument fits the parameter, so the missing attribute is the only reason left for the
    // refusal.
    unmarked.Write(int32_t(7));
    Call(client, "Unmarked", unmarked);
    EXPECT_TRUE(PumpUntil([&] {
        return m_Log->HasError("RPC call failed because the function 'Unmarked' in 'RPCReceiver' does not have the RPC attribute. You "
                               "need to add the RPC attribute in front of the function declaration");
    }));
    EXPECT_TRUE(Heard().empty()) << "the later script's method of that name does not run";

    // The first script's call raises: logged once, and the second script runs.
    BitStream raises;
    WriteRPCHeader(raises, 1, 0);
    Call(client, "Raises", raises);
    EXPECT_TRUE(PumpUntil([&] { return CountHeard("server: Second Raises") == 1; }));
    // One record although two scripts have a method of that name: the second one does not raise.
    EXPECT_EQ(CountExceptions("remote call failed"), 1u);

    // An enumerator runs as a coroutine: the call alone would only make the
    // enumerator; started, its first step runs now and the rest waits.
    BitStream sequence;
    WriteRPCHeader(sequence, 1, 0);
    Call(client, "Sequence", sequence);
    EXPECT_TRUE(PumpUntil([&] { return CountHeard("server: Sequence first step") == 1; }));
    EXPECT_EQ(CountHeard("server: Sequence second step"), 0u);

    // Unknown names on a known view, and calls on a view nobody has.
    BitStream missingView;
    // No side has a view 9. The name is valid and used just before, so the error must come from
    // the view.
    WriteRPCHeader(missingView, 9, 0);
    Call(client, "Sequence", missingView);
    EXPECT_TRUE(PumpUntil([&] {
        return m_Log->CountContaining("Could't invoke RPC function 'Sequence' because the networkView 'SceneID: 9 Level Prefix: 0' doesn't "
                                      "exist") == 1;
    }));
    // A call name known to the network but to no script of the view's object.
    RegisterScriptRPC("NoScriptHasThis");
    // The header names the existing view 1 so that the search gets as far as the object's scripts
    // and fails there.
    BitStream nowhere;
    WriteRPCHeader(nowhere, 1, 0);
    Call(client, "NoScriptHasThis", nowhere);
    EXPECT_TRUE(PumpUntil([&] {
        return m_Log->HasError("RPC call failed because the function 'NoScriptHasThis' does not exist in any script attached to'Networked'");
    }));

    // Asked directly: found but run nowhere answers false, run somewhere true.
    GameObject& native = *static_cast<GameObject*>(NativeOf(server.object.Get()));
    // Called without the network, so the streams hold arguments only: the view is passed as a
    // parameter, and there is no header to read.
    AsCurrent(server, [&] {
        BitStream tint;
        for (int i = 0; i < 4; ++i)
            tint.Write(1.0f);
        // Tint is found and marked, but its arguments do not unpack, so nothing ran.
        EXPECT_FALSE(InvokeRPCOnGameObject(native, "Tint", tint, SystemAddress(), server.view->GetViewID(), 0, server.view));
        BitStream none;
        // The first script raises and that still counts as a run; the second one runs normally.
        EXPECT_TRUE(InvokeRPCOnGameObject(native, "Raises", none, SystemAddress(), server.view->GetViewID(), 0, server.view));
    });
    // One line from the call that arrived earlier and one from the direct call.
    EXPECT_EQ(CountHeard("server: Second Raises"), 2u);
}

TEST_F(NetworkRPCScriptTest, ACallForOnePlayerIsForwardedByTheServerAndRunsOnlyThere)
{
    Side& server = AddSide("server", true);
    Side& first = AddSide("first", false);
    Side& second = AddSide("second", false);
    (void)server;

    BitStream greet;
    // Mode 3 with a target asks the server to pass the call on to that player. Clients are
    // connected to the server only, so there is no direct way between them.
    WriteRPCHeader(greet, 1, 3, second.manager->GetPlayerID());
    greet.Write(int32_t(5));
    StringCompressor::EncodeString("relayed", 4096, greet);
    Call(first, "Greet", greet, 2000);
    EXPECT_TRUE(PumpUntil([&] {
        for (const std::string& heard : Heard())
            if (heard.rfind("second: Greet 5 relayed", 0) == 0)
                return true;
        return false;
    }));
    // Gives a wrongly delivered copy time to show up before the journal is counted.
    PumpFor(100);
    ASSERT_EQ(Heard().size(), 1u) << "neither the relaying server nor the sender runs it";
    EXPECT_NE(Heard()[0].find(" view 1"), std::string::npos) << "the receiver reads the same view identifier";
    // The sender the script sees is the one who delivered the call, so the relay hides the first
    // client behind the server's index 0.
    EXPECT_NE(Heard()[0].find(" from 0"), std::string::npos) << "the server sent it on";
}

TEST_F(NetworkRPCScriptTest, CallsForEveryoneReachAllButTheSenderAndABufferedOneReachesALateJoiner)
{
    Side& server = AddSide("server", true);
    Side& first = AddSide("first", false);
    (void)server;

    BitStream greet;
    // Mode 2 with the buffering bit, 6 in all. The server runs the call, stores it and would pass
    // it to other clients, of which there are none yet.
    WriteRPCHeader(greet, 1, 2 | 4);
    greet.Write(int32_t(9));
    StringCompressor::EncodeString("all", 4096, greet);
    Call(first, "Greet", greet, 5000);
    EXPECT_TRUE(PumpUntil([&] { return Heard().size() == 1; }));
    EXPECT_EQ(Heard()[0].rfind("server: Greet 9 all", 0), 0u);

    Side& late = AddSide("late", false);
    (void)late;
    EXPECT_TRUE(PumpUntil([&] { return Heard().size() == 2; }));
    // Lets a second delivery appear, for instance one to the sender, before the count of two is
    // taken as final.
    PumpFor(50);
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[1].rfind("late: Greet 9 all", 0), 0u) << "the buffered call, after the late joiner has the object";
}

// A buffered call goes to every late joiner, naming the views its arguments
// name: the view id batches those lie in are not handed out again while the
// call stays buffered, though the player whose batches they are has left.
TEST_F(NetworkRPCScriptTest, ViewIDsABufferedCallsArgumentsNameKeepTheirBatchesFromBeingHandedOutAgain)
{
    Side& server = AddSide("server", true);
    Side& first = AddSide("first", false);
    // The checks below depend on which batches the first client holds, so this start is asserted
    // rather than assumed.
    ASSERT_EQ(first.manager->GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{0, 1}));
    const uint32_t batchSize = server.manager->GetViewIDAllocator().GetBatchSize();
    // One call names an identifier of batch 0, the other one of batch 1.
    BitStream follow;
    WriteRPCHeader(follow, 1, 2 | 4);
    // Identifier 7 lies in the first batch. With n identifiers to a batch, batch 0 covers 0 to n -
    // 1 and batch 1 covers n to 2n - 1, so n + 3 below lies in the second.
    NetworkViewID::MakeAllocatedID(7).Pack(follow);
    BitStream followAll;
    WriteRPCHeader(followAll, 1, 2 | 4);
    followAll.Write(int32_t(1));
    // An element of the array goes as three 32-bit words, with the identifier in the middle.
    // Unlike the single argument, it is not packed.
    const uint32_t element[3] = {0, batchSize + 3, NetworkViewID::kAllocated};
    followAll.WriteBytes(element, sizeof(element));
    Call(first, "Follow", follow);
    Call(first, "FollowAll", followAll);
    const std::string followAllHeard = "FollowAll " + std::to_string(batchSize + 3);
    ASSERT_TRUE(PumpUntil([&] { return CountHeard("server: " + followAllHeard) == 1; }));
    EXPECT_EQ(CountHeard("server: Follow 7"), 1u);
    // Both calls have to be in the buffer before the client leaves, as they are what holds the
    // batches back.
    ASSERT_EQ(server.manager->GetRPCBuffer().size(), 2u);

    AsCurrent(first, [&] { first.manager->Disconnect(100); });
    ASSERT_TRUE(PumpUntil([&] { return server.manager->GetConnectionCount() == 0; }));
    // The batches do count as released; it is the buffered calls alone that keep them from being
    // handed out.
    ASSERT_EQ(server.manager->GetViewIDAllocator().GetReleasedBatches(), (std::set<uint32_t>{0, 1}));

    Side& second = AddSide("second", false);
    // A fresh view given identifier 7 by this client would be taken for the one the buffered
    // Follow names.
    EXPECT_EQ(second.manager->GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{2, 3}))
        << "batches 0 and 1 hold identifiers the buffered calls name";
    EXPECT_TRUE(PumpUntil([&] { return CountHeard("second: " + followAllHeard) == 1; }));
    EXPECT_EQ(CountHeard("second: Follow 7"), 1u);

    AsCurrent(server, [&] { server.manager->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu); });
    Side& third = AddSide("third", false);
    // The control case: the released batches 0 and 1 are handed out again as soon as the buffer no
    // longer names identifiers in them.
    EXPECT_EQ(third.manager->GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{0, 1}))
        << "with the calls removed, nothing names them";
}

TEST_F(NetworkRPCScriptTest, ScriptStateGoesThroughTheEngineBitStreamWhichLosesItsPointerAfterwards)
{
    Side& server = AddSide("server", true);
    Ref<StateWriter> writer;
    ASSERT_EQ(DurnexTest::RaisedBy([&] {
                  writer = server.object->AddComponent<StateWriter>();
                  writer->number = 11;
                  writer->value = 2.5f;
                  writer->raise = false;
                  writer->vanish = false;
                  writer->target = kVanishItself;
              }),
              nullptr);
    Component* behaviour = static_cast<Component*>(NativeOf(writer.Get()));
    NetworkMessageInfo info;

    BitStream stream;
    {
        StateStreamPacker packer(stream, false);
        // Called directly, without a view or a connection, so only the path from the script to the
        // stream is tested.
        EXPECT_TRUE(SerializeScriptState(*behaviour, packer, info));
    }
    ASSERT_TRUE(writer->lastStream);
    // The packer lives on the stack of the block above. A script that keeps its stream must find
    // no packer in it afterwards instead of a pointer to a dead one.
    EXPECT_EQ(GetScriptBitStreamPacker(writer->lastStream.Get()), nullptr);
    int32_t number = 0;
    float value = 0.0f;
    {
        StateStreamPacker reader(stream, true);
        // The same order as in StateWriter, and the same delta for the float.
        reader.Serialize(number);
        reader.Serialize(value, kNetworkPositionDelta);
        EXPECT_TRUE(reader.IsReadOk());
    }
    EXPECT_EQ(number, 11);
    EXPECT_EQ(value, 2.5f);

    // A raising serializer: logged, and what it wrote before stays.
    writer->raise = true;
    BitStream partial;
    {
        StateStreamPacker packer(partial, false);
        // An exception does not make the result false; false is kept for a script that was not
        // asked at all, as below.
        EXPECT_TRUE(SerializeScriptState(*behaviour, packer, info));
    }
    EXPECT_EQ(CountExceptions("state failed"), 1u);
    EXPECT_EQ(GetScriptBitStreamPacker(writer->lastStream.Get()), nullptr);
    // One 32-bit int was written before the exception; the float was never reached.
    EXPECT_EQ(partial.GetNumberOfBitsUsed(), 32u);

    // On an inactive game object nothing is written.
    static_cast<GameObject*>(NativeOf(server.object.Get()))->SetActive(false);
    // The script would still raise if it were called, but on an inactive object it is not called,
    // and the stream stays empty.
    BitStream none;
    {
        StateStreamPacker packer(none, false);
        EXPECT_FALSE(SerializeScriptState(*behaviour, packer, info));
    }
    EXPECT_EQ(none.GetNumberOfBitsUsed(), 0u);
}
// A called script that destroys its game object, itself or the view before
// it raises: the exception is logged against the script that raised, and
// the walk over the object's scripts goes on only while the object lives.
TEST_F(NetworkRPCScriptTest, AScriptThatDestroysItsObjectInTheCallEndsTheWalkAndIsLoggedByItsID)
{
    Side& server = AddSide("server", true);
    Side& client = AddSide("client", false);
    struct Case
    {
        // Columns: what is destroyed, by which target, whether the later script is marked, how
        // often it is heard, and whether the object survives.
        const char* label;
        VanishTarget target;
        bool laterMarked;
        size_t laterHeard;
        bool objectLives;
    };
    // With the object gone the walk ends and the marked later script stays silent. With only the
    // script gone the walk goes on and runs it. In the third case the later script is unmarked, so
    // the walk shows that it continued by reporting the missing attribute.
    const Case cases[] = {
        {"its game object", kVanishGameObject, true, 0, false},
        {"itself", kVanishItself, true, 1, true},
        {"the view", kVanishView, false, 0, true},
    };
    uint32_t sceneID = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Heard().clear();
        // Journal, exceptions and log are emptied for each case, as the counts below are absolute.
        ScriptComponentTest::LoggedExceptions().clear();
        m_Log->Clear();
        // Raised before use, so the cases get the scene identifiers 3, 4 and 5, apart from the
        // shared object's 1.
        ++sceneID;
        Ref<E::GameObject> object;
        InstanceID vanisherID = 0;
        InstanceID objectID = 0;
        AsCurrent(server, [&] {
            ASSERT_EQ(DurnexTest::RaisedBy([&] {
                          object = Durnex::New<E::GameObject>(SceneTest::S("Doomed"));
                          Ref<Vanisher> vanisher = object->AddComponent<Vanisher>();
                          vanisher->target = c.target;
                          // Saved while the script exists. After the call there may be no engine
                          // object left to ask.
                          vanisherID = NativeOf(vanisher.Get())->GetInstanceID();
                          // Added after the Vanisher, so the walk reaches it only if it survives
                          // what the Vanisher did.
                          if (c.laterMarked)
                              object->AddComponent<LaterReceiver>();
                          else
                              object->AddComponent<UnmarkedLater>();
                      }),
                      nullptr);
            GameObject* native = static_cast<GameObject*>(NativeOf(object.Get()));
            objectID = native->GetInstanceID();
            Object* made = CreateObjectOfClass(NetworkView::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            NetworkView* view = static_cast<NetworkView*>(made);
            native->AddComponentInternal(view);
            view->ResetToDefaults();
            view->SetStateSynchronization(NetworkView::kSyncOff);
            view->AwakeAfterLoad(kAwakeFromCode);
            view->SetViewID(NetworkViewID::MakeSceneID(sceneID));
        });
        BitStream vanish;
        WriteRPCHeader(vanish, sceneID, 0);
        Call(client, "Vanish", vanish);
        EXPECT_TRUE(PumpUntil([&] { return CountExceptions("vanished") == 1; }));
        // The exception is logged in the middle of the walk; the extra rounds give an unwanted
        // second call time to be heard.
        PumpFor(20);
        EXPECT_EQ(CountHeard("server: Vanish"), 1u);
        ASSERT_EQ(ScriptComponentTest::LoggedExceptions().size(), 1u);
        // The record names the script that raised, even in the cases where it had destroyed itself
        // or its object first.
        EXPECT_EQ(ScriptComponentTest::LoggedExceptions()[0].instanceId, vanisherID);
        EXPECT_EQ(CountHeard("server: Later Vanish"), c.laterHeard);
        EXPECT_EQ(CountHeard("server: Unmarked Later Vanish"), 0u);
        EXPECT_EQ(FindLiveObject(objectID) != nullptr, c.objectLives);
        const bool viewLives = server.manager->FindNetworkView(NetworkViewID::MakeSceneID(sceneID)) != nullptr;
        // Destroying the game object takes its view along, and the third case destroys the view
        // alone, so the view outlives only the script's own destruction.
        EXPECT_EQ(viewLives, c.target == kVanishItself);
        if (!c.laterMarked)
        {
            EXPECT_TRUE(m_Log->HasError("RPC call failed because the function 'Vanish' in 'UnmarkedLater' does not "
                                        "have the RPC attribute. You need to add the RPC attribute in front of the "
                                        "function declaration"));
        }
    }

    // A call that destroys its object and hands back a coroutine: nothing starts.
    Heard().clear();
    InstanceID objectID = 0;
    AsCurrent(server, [&] {
        GameObject* native = static_cast<GameObject*>(NativeOf(server.object.Get()));
        objectID = native->GetInstanceID();
        ASSERT_EQ(DurnexTest::RaisedBy([&] { server.object->AddComponent<Vanisher>(); }), nullptr);
        BitStream none;
        // Copied before the call, because the view goes with its object during it.
        const NetworkViewID viewID = server.view->GetViewID();
        // The method itself ran, so the answer is true although its coroutine is never started.
        EXPECT_TRUE(InvokeRPCOnGameObject(*native, "VanishWithSteps", none, SystemAddress(), viewID, 0, server.view));
    });
    // The view was destroyed with the object, and the side would otherwise keep a dangling
    // pointer.
    server.view = nullptr;
    EXPECT_EQ(FindLiveObject(objectID), nullptr);
    EXPECT_EQ(CountHeard("server: Steps first step"), 0u);

    // An observed script that destroys itself in its serializer, then raises.
    ScriptComponentTest::LoggedExceptions().clear();
    Ref<StateWriter> writer;
    Ref<E::GameObject> holder;
    ASSERT_EQ(DurnexTest::RaisedBy([&] {
                  holder = Durnex::New<E::GameObject>(SceneTest::S("Writer"));
                  writer = holder->AddComponent<StateWriter>();
                  writer->number = 4;
                  writer->raise = true;
                  writer->vanish = true;
                  // The script destroys itself between the two values and raises right after, so
                  // logging must work from what was known before the call.
                  writer->target = kVanishItself;
              }),
              nullptr);
    Component* behaviour = static_cast<Component*>(NativeOf(writer.Get()));
    // Taken now, as `behaviour` points to a destroyed component once the state has been packed.
    const InstanceID writerID = behaviour->GetInstanceID();
    BitStream stream;
    {
        StateStreamPacker packer(stream, false);
        EXPECT_TRUE(SerializeScriptState(*behaviour, packer, NetworkMessageInfo()));
    }
    EXPECT_EQ(FindLiveObject(writerID), nullptr);
    ASSERT_EQ(CountExceptions("state failed"), 1u);
    EXPECT_EQ(ScriptComponentTest::LoggedExceptions()[0].instanceId, writerID);
}
// An observed script that destroys its view's game object, the view or
// itself while it packs the state on the server or unpacks it on a client:
// a gone view sends or takes nothing more, a living one goes on, and the
// views sent after it in the same frame still arrive.
TEST_F(NetworkRPCScriptTest, AStateSerializerThatDestroysItsViewEndsThatViewsSendOrReceiveOnly)
{
    Side& server = AddSide("server", true);
    Side& client = AddSide("client", false);
    // A high rate keeps the waiting short: at 200 sends a second a state is due about every 5 ms.
    server.manager->SetSendRate(200.0f);
    // The client traces every state it takes.
    client.manager->SetDebugLevel(2);
    const auto takenLines = [&](uint32_t id) {
        // Built exactly as the client's trace prints it, line end included, because the messages
        // are compared whole.
        const std::string line =
            "Received state update for view ID " + NetworkViewID::MakeSceneID(id).ToString() + "\n";
        const std::vector<std::string> messages = m_Log->Messages();
        return std::count(messages.begin(), messages.end(), line);
    };
    struct Synced
    {
        Ref<StateWriter> writer;
        NetworkView* view;
        // Kept beside the pointer: the view may be destroyed, and FindLiveObject on this ID tells
        // whether the pointer may still be used.
        InstanceID viewID;
    };
    // A game object whose delta compressed view observes a StateWriter.
    const auto addSynced = [&](Side& side, uint32_t sceneID, int32_t number, bool vanish, VanishTarget target) {
        Synced synced{Ref<StateWriter>(), nullptr, 0};
        AsCurrent(side, [&] {
            Ref<E::GameObject> object;
            ASSERT_EQ(DurnexTest::RaisedBy([&] {
                          object = Durnex::New<E::GameObject>(SceneTest::S("Synced"));
                          synced.writer = object->AddComponent<StateWriter>();
                          synced.writer->number = number;
                          synced.writer->value = 1.5f;
                          synced.writer->raise = false;
                          synced.writer->vanish = vanish;
                          synced.writer->target = target;
                      }),
                      nullptr);
            GameObject* native = static_cast<GameObject*>(NativeOf(object.Get()));
            Object* made = CreateObjectOfClass(NetworkView::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            synced.view = static_cast<NetworkView*>(made);
            native->AddComponentInternal(synced.view);
            synced.view->ResetToDefaults();
            // The view sends what its observed component packs, so the writer has to exist before
            // the view is set up.
            synced.view->SetObserved(static_cast<Component*>(NativeOf(synced.writer.Get())));
            synced.view->SetStateSynchronization(NetworkView::kSyncReliableDeltaCompressed);
            synced.view->AwakeAfterLoad(kAwakeFromCode);
            synced.view->SetViewID(NetworkViewID::MakeSceneID(sceneID));
            synced.viewID = synced.view->GetInstanceID();
        });
        return synced;
    };
    struct Case
    {
        const char* label;
        bool onServer;
        VanishTarget target;
    };
    const Case cases[] = {
        {"the server's game object", true, kVanishGameObject},
        {"the server's view", true, kVanishView},
        {"the server's script", true, kVanishItself},
        {"the client's game object", false, kVanishGameObject},
        {"the client's view", false, kVanishView},
        {"the client's script", false, kVanishItself},
    };
    uint32_t sceneID = 10;
    int32_t number = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        m_Log->Clear();
        ScriptComponentTest::LoggedExceptions().clear();
        // Each case uses two new identifiers and new numbers. The first has views 12 and 13 with
        // the numbers 110 and 111, so a late state of an earlier case cannot satisfy a later one.
        sceneID += 2;
        number += 10;
        // The steady pair is linked first: the vanishing view sends before it.
        const Synced steadySent = addSynced(server, sceneID + 1, number + 1, false, kVanishItself);
        const Synced steadyCopy = addSynced(client, sceneID + 1, 0, false, kVanishItself);
        const Synced sent = addSynced(server, sceneID, number, c.onServer, c.target);
        const Synced copy = addSynced(client, sceneID, 0, !c.onServer, c.target);
        // The view linked last is at the front of the list and is sent first. Without this order
        // the steady view would be done before anything vanished, and its arrival would prove
        // nothing.
        ASSERT_EQ(server.manager->GetSynchronisedViews().front(), sent.view);

        // The steady view is sent after the vanishing one, so its number arrives only if the loop
        // over the views went on.
        EXPECT_TRUE(PumpUntil([&] { return steadyCopy.writer->number == number + 1; }));
        PumpFor(30);
        EXPECT_TRUE(steadyCopy.view->HasReceivedInitialState());
        const bool viewLives = c.target == kVanishItself;
        // The pair that holds the vanishing script, on whichever side the case puts it.
        const Synced& vanishing = c.onServer ? sent : copy;
        EXPECT_EQ(FindLiveObject(vanishing.viewID) != nullptr, viewLives);
        // What the copy's script read: nothing when the server's view went
        // while packing its first state.
        const bool stateWent = viewLives || !c.onServer;
        // In the first case the server's object goes while its first state is packed: nothing is
        // sent and the copy keeps 0. In the fourth the state does arrive, and the copy's script
        // has read the number 140 before it destroys its object.
        EXPECT_EQ(copy.writer->number, stateWent ? number : 0);
        EXPECT_GT(takenLines(sceneID + 1), 0);
        // Only a living copy takes (and traces) the state.
        EXPECT_EQ(takenLines(sceneID) > 0, viewLives);
        // The copy's view may be asked only while it exists: when the vanishing happens on the
        // server, or when only the script is destroyed.
        if (c.onServer || viewLives)
        {
            EXPECT_EQ(copy.view->HasReceivedInitialState(), stateWent);
        }
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(m_Log->Errors().empty()) << m_Log->Errors().front();
        EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
        // The pair is done with: its views leave the sending.
        for (const Synced* synced : {&steadySent, &steadyCopy, &sent, &copy})
            if (FindLiveObject(synced->viewID) != nullptr)
                synced->view->SetEnabled(false);
    }
}
// A client's script that removes buffered calls while it reads a state
// (the request goes to the server at once) reads the rest of that state,
// not the request: each case a state synchronisation of the views.
TEST_F(NetworkRPCScriptTest, AClientRemovingCallsWhileItReadsAStateReadsTheRestOfThatState)
{
    Side& server = AddSide("server", true);
    Side& client = AddSide("client", false);
    server.manager->SetSendRate(200.0f);
    uint32_t sceneID = 20;
    for (int32_t mode : {NetworkView::kSyncReliableDeltaCompressed, NetworkView::kSyncUnreliable})
    {
        // Identifiers 21 and 22, and the numbers 40 + mode, keep the two rounds apart.
        SCOPED_TRACE(mode);
        ++sceneID;
        // Gives an existing object a view that observes the given component. Both sides use the
        // current scene identifier, which links the sender to its copy.
        const auto addView = [&](Side& side, Component& observed) {
            GameObject* native = observed.GetGameObjectPtr();
            NetworkView* view = static_cast<NetworkView*>(CreateObjectOfClass(NetworkView::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            AsCurrent(side, [&] {
                native->AddComponentInternal(view);
                view->ResetToDefaults();
                // Set before the awake and before the identifier, so the view never takes part in
                // the sending without something to observe.
                view->SetObserved(&observed);
                view->SetStateSynchronization(mode);
                view->AwakeAfterLoad(kAwakeFromCode);
                view->SetViewID(NetworkViewID::MakeSceneID(sceneID));
            });
            return view;
        };
        Ref<StateWriter> writer;
        Ref<CallRemovingReader> reader;
        AsCurrent(server, [&] {
            ASSERT_EQ(DurnexTest::RaisedBy([&] {
                          writer = Durnex::New<E::GameObject>(SceneTest::S("Sent"))->AddComponent<StateWriter>();
                          writer->number = 40 + mode;
                          writer->value = 2.5f;
                          writer->raise = false;
                          writer->vanish = false;
                      }),
                      nullptr);
        });
        AsCurrent(client, [&] {
            ASSERT_EQ(DurnexTest::RaisedBy([&] {
                          reader = Durnex::New<E::GameObject>(SceneTest::S("Copy"))->AddComponent<CallRemovingReader>();
                          reader->number = 0;
                          reader->value = 0.0f;
                      }),
                      nullptr);
        });
        NetworkView* sent = addView(server, *static_cast<Component*>(NativeOf(writer.Get())));
        NetworkView* copy = addView(client, *static_cast<Component*>(NativeOf(reader.Get())));
        // The condition is checked between updates, so by then the whole state has been read and
        // not just its first value.
        EXPECT_TRUE(PumpUntil([&] { return reader->number == 40 + mode; }));
        PumpFor(30);
        EXPECT_EQ(reader->number, 40 + mode);
        // The decisive check: this value is read after the request to remove calls went out.
        EXPECT_EQ(reader->value, 2.5f);
        EXPECT_TRUE(m_Log->Errors().empty()) << m_Log->Errors().front();
        // Both views leave the sending, so the next mode starts with none of this round's traffic.
        sent->SetEnabled(false);
        copy->SetEnabled(false);
    }
}
// A prefab of the managers' table: a script and a view on its root, a
// second view on a child.
struct NetworkPrefab
{
    // Stays an ordinary object of the scene and goes with it; the managers' tables only refer to
    // it.
    GameObject* root = nullptr;
    GUID asset;
};

NetworkPrefab MakeNetworkPrefab()
{
    // Made without a side, as the same prefab is shared by the managers of all sides in this
    // process.
    NetworkPrefab prefab;
    Ref<E::GameObject> root;
    Ref<E::GameObject> child;
    EXPECT_EQ(DurnexTest::RaisedBy([&] {
                  root = Durnex::New<E::GameObject>(SceneTest::S("Ship"));
                  root->AddComponent<RPCReceiver>();
                  child = Durnex::New<E::GameObject>(SceneTest::S("Turret"));
                  child->get_transform()->SetParent(root->get_transform());
              }),
              nullptr);
    prefab.root = static_cast<GameObject*>(NativeOf(root.Get()));
    // The views are neither awakened nor given an identifier: a prefab's views stay unassigned,
    // and a copy's views get theirs when it is instantiated.
    for (GameObject* holder : {prefab.root, static_cast<GameObject*>(NativeOf(child.Get()))})
    {
        NetworkView* view = static_cast<NetworkView*>(CreateObjectOfClass(NetworkView::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        holder->AddComponentInternal(view);
        view->ResetToDefaults();
        view->SetStateSynchronization(NetworkView::kSyncOff);
    }
    // The key under which each side has to register the prefab. A call carries these words and not
    // the object, so the sides must agree on them.
    prefab.asset.data[0] = 0xC0FFEEu;
    prefab.asset.data[3] = 7;
    return prefab;
}

// The views of the copies a manager holds, by identifier.
std::vector<NetworkView*> CopiesLinkedTo(NetworkManager& manager)
{
    std::vector<NetworkView*> copies;
    // Views with a scene identifier belong to objects that are on the sides from the start, such
    // as the shared one, and are passed over.
    for (NetworkView* view : manager.GetAllViews())
        if (!view->GetViewID().IsSceneID())
            copies.push_back(view);
    // Sorted so that index i means the same view on each side, whatever the order of the manager's
    // list. As the root gets the lowest identifier, it comes first.
    std::sort(copies.begin(), copies.end(),
              [](const NetworkView* a, const NetworkView* b) { return a->GetViewID().GetID() < b->GetViewID().GetID(); });
    return copies;
}

// The first component of the holder that is a T.
template<class T>
T* FirstComponentOf(GameObject& holder)
{
    // Looks at the holder alone and not at its children, and returns null when nothing fits.
    for (int i = 0; i < holder.GetComponentCount(); ++i)
        if (T* component = dynamic_cast<T*>(holder.GetComponentAtIndex(i)))
            return component;
    return nullptr;
}

TEST_F(NetworkRPCScriptTest, AnInstantiatedPrefabArrivesWithItsViewIDsAndIsDestroyedEverywhere)
{
    ASSERT_EQ(GetDelayedCallManager(), nullptr);
    // Destroying a networked object finishes through delayed calls, and this start-up makes no
    // manager for them, so the test supplies one and runs it by hand.
    Object* delayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerInContext(kDelayedCallManagerSlot, delayedCalls);
    const NetworkPrefab prefab = MakeNetworkPrefab();
    Side& server = AddSide("server", true);
    Side& client = AddSide("client", false);
    for (Side* side : {&server, &client})
        side->manager->AddPrefab(prefab.asset, *prefab.root);

    Object* serverCopy = nullptr;
    AsCurrent(server, [&] {
        // The call returns the server's own copy at once; the clients make theirs when the call
        // arrives.
        serverCopy = server.manager->NetworkInstantiate(*prefab.root, Vector3f(1, 2, 3), Quaternionf::Identity(), 0);
    });
    ASSERT_NE(serverCopy, nullptr);
    EXPECT_EQ(CountHeard("server: Instantiated from 0"), 1u) << "the instantiating peer's own copy hears it too";
    EXPECT_TRUE(PumpUntil([&] { return CountHeard("client: Instantiated from 0") == 1; }));

    const std::vector<NetworkView*> serverViews = CopiesLinkedTo(*server.manager);
    const std::vector<NetworkView*> clientViews = CopiesLinkedTo(*client.manager);
    // The root's view has the first identifier (the walk gives them out
    // depth first).
    ASSERT_EQ(serverViews.size(), 2u);
    ASSERT_EQ(clientViews.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // Equal identifiers are what link the copies: later calls and states name a view by them.
        EXPECT_EQ(clientViews[i]->GetViewID(), serverViews[i]->GetViewID());
        EXPECT_TRUE(server.manager->IsViewIDMine(serverViews[i]->GetViewID()));
    }
    GameObject* clientCopy = clientViews[0]->GetGameObjectPtr();
    EXPECT_STREQ(clientCopy->GetName(), "Ship(Clone)");
    EXPECT_EQ(clientCopy->GetTransform()->GetPosition(), Vector3f(1, 2, 3));

    // A late joiner gets the buffered call.
    Side& late = AddSide("late", false, [&](NetworkManager& manager) { manager.AddPrefab(prefab.asset, *prefab.root); });
    EXPECT_TRUE(PumpUntil([&] { return CountHeard("late: Instantiated from 0") == 1; }));

    // Destroyed by its owner: gone on every side once the delayed calls run.
    const NetworkViewID first = serverViews[0]->GetViewID();
    AsCurrent(server, [&] { server.manager->NetworkDestroy(first); });
    EXPECT_TRUE(PumpUntil([&] {
        // Update is called in each round, because the destroy request reaches the sides at
        // different times and each one only queues the destruction.
        static_cast<DelayedCallManager*>(delayedCalls)->Update(RunAfterUpdate);
        return server.manager->FindNetworkView(first) == nullptr && client.manager->FindNetworkView(first) == nullptr &&
               late.manager->FindNetworkView(first) == nullptr;
    }));
    // Ended while still in its slot and then taken out, so the slot is left empty for the next
    // test.
    DestroyObjectImmediate(delayedCalls);
    SetManagerInContext(kDelayedCallManagerSlot, nullptr);
}

TEST_F(NetworkRPCScriptTest, AClientRunningLowOnViewIDsGetsAnotherBatchFromTheServer)
{
    Side& server = AddSide("server", true);
    Side& client = AddSide("client", false);
    (void)server;
    // A reference to the living allocator: the counts read below change as the client takes
    // identifiers and batches arrive.
    const NetworkViewIDAllocator& allocator = client.manager->GetViewIDAllocator();
    const uint32_t before = allocator.CountAvailableIDs();
    ASSERT_GE(before, allocator.GetMinimumAvailable());
    const size_t batches = allocator.GetReceivedBatches().size();
    std::vector<NetworkViewID> taken;
    AsCurrent(client, [&] {
        // Down to one below the minimum: the request goes out once.
        while (allocator.CountAvailableIDs() >= allocator.GetMinimumAvailable())
        {
            NetworkViewID id;
            ASSERT_TRUE(client.manager->AllocateViewID(id));
            taken.push_back(id);
        }
    });
    EXPECT_EQ(allocator.GetOutstandingRequests(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return allocator.GetReceivedBatches().size() == batches + 1; }));
    EXPECT_EQ(allocator.GetOutstandingRequests(), 0u);
    // Identifier 0 (of batch 0) is passed over, never handed out.
    const size_t passedOver = allocator.GetReceivedBatches().front() == 0 ? 1 : 0;
    // An example with assumed sizes: 200 available, 101 taken, identifier 0 passed over and a
    // batch of 100 received leave 200 - 101 - 1 + 100 = 198.
    EXPECT_EQ(allocator.CountAvailableIDs(), before - taken.size() - passedOver + allocator.GetBatchSize());
    for (const NetworkViewID& id : taken)
    {
        EXPECT_NE(id.GetID(), 0u) << "identifier 0 reads as no view";
        EXPECT_TRUE(client.manager->IsViewIDMine(id));
    }
}

TEST_F(NetworkRPCScriptTest, CallsOfAGroupTheServerDoesNotTakeFromThePlayerAreIgnored)
{
    const NetworkPrefab prefab = MakeNetworkPrefab();
    Side& server = AddSide("server", true, [&](NetworkManager& manager) { manager.AddPrefab(prefab.asset, *prefab.root); });
    Side& client = AddSide("client", false, [&](NetworkManager& manager) { manager.AddPrefab(prefab.asset, *prefab.root); });
    // The line about the ignored call is a debug message, and at the default level it might not be
    // written.
    server.manager->SetDebugLevel(1);
    // Closes group 0 for this one player; both the shared view and the instantiation below use
    // that group.
    ASSERT_TRUE(server.manager->SetPlayerReceivingEnabled(client.manager->GetPlayerID(), 0, false));

    BitStream greet;
    // Mode 6 asks for buffering too, so the test can also show that an ignored call is not stored
    // for late joiners.
    WriteRPCHeader(greet, 1, 2 | 4);
    greet.Write(int32_t(1));
    StringCompressor::EncodeString("muted", 4096, greet);
    Call(client, "Greet", greet);
    EXPECT_TRUE(PumpUntil([&] { return m_Log->CountContaining("RPC Greet is ignored since the group of the network view is disabled.") == 1; }));

    Object* copy = nullptr;
    // A client makes its own copy without waiting for the server, so it succeeds even though the
    // server will ignore the call.
    AsCurrent(client, [&] { copy = client.manager->NetworkInstantiate(*prefab.root, Vector3f(0, 0, 0), Quaternionf::Identity(), 0); });
    ASSERT_NE(copy, nullptr) << "the client's own copy";
    NetworkView* ownView = FirstComponentOf<NetworkView>(*static_cast<GameObject*>(copy));
    ASSERT_NE(ownView, nullptr);
    EXPECT_EQ(ownView->GetOwnerAddress(), client.manager->GetOwnAddress()) << "the client owns its copy, so it sends the copy's state";
    EXPECT_TRUE(PumpUntil([&] { return m_Log->CountContaining("Network.Instantiate was ignored since the group of the network view is disabled.") == 1; }));
    // The refusal has been logged; the extra time is for an instantiation that would run in spite
    // of it.
    PumpFor(50);
    EXPECT_EQ(CountHeard("server: Instantiated from " + std::to_string(client.manager->GetPlayerID())), 0u);
    EXPECT_TRUE(server.manager->GetRPCBuffer().empty()) << "neither buffered nor run";
    EXPECT_EQ(CountHeard("client: Instantiated from " + std::to_string(client.manager->GetPlayerID())), 1u);
}

TEST_F(NetworkRPCScriptTest, ForeignViewIDsMismatchedCountsAndUnknownDestroysAreRefusedOrReported)
{
    const NetworkPrefab prefab = MakeNetworkPrefab();
    Side& server = AddSide("server", true);
    Side& client = AddSide("client", false);
    for (Side* side : {&server, &client})
        side->manager->AddPrefab(prefab.asset, *prefab.root);

    // Parameters as an instantiating peer writes them, with the given ids.
    // The count sent is the number of ids unless `claimed` says otherwise.
    auto instantiateCall = [&](std::vector<NetworkViewID> ids, uint8_t componentIndex, int32_t claimed = -1) {
        // The layout is that of the engine's instantiate call: group, the four words of the
        // prefab's key, component index, position, rotation, count and identifiers. It has to
        // follow the engine's order, or the server would refuse the call for the wrong reason.
        BitStream parameters;
        StateStreamPacker packer(parameters, false);
        int32_t group = 0;
        packer.Serialize(group);
        for (uint32_t word : prefab.asset.data)
        {
            int32_t value = static_cast<int32_t>(word);
            packer.Serialize(value);
        }
        packer.Serialize(componentIndex);
        Vector3f position(0, 0, 0);
        Quaternionf rotation = Quaternionf::Identity();
        packer.Serialize(position, 0.0f);
        packer.Serialize(rotation, 0.0f);
        // With a claimed count of 1000 and no identifiers the call ends right after its count,
        // which a proper sender could not produce.
        int32_t count = claimed >= 0 ? claimed : static_cast<int32_t>(ids.size());
        packer.Serialize(count);
        for (NetworkViewID& id : ids)
            packer.Serialize(id);
        Call(client, "__RPCNetworkInstantiate", parameters);
    };
    // The server's own identifiers: refused, neither run nor passed on.
    NetworkViewID serverID;
    AsCurrent(server, [&] { ASSERT_TRUE(server.manager->AllocateViewID(serverID)); });
    // The client names identifiers the server allocated for itself. If that were accepted, a
    // player could take over views that belong to another.
    instantiateCall({serverID, serverID}, 255);
    EXPECT_TRUE(PumpUntil([&] { return m_Log->CountContaining("is not one of its own") == 1; }));
    EXPECT_TRUE(server.manager->GetRPCBuffer().empty());

    // The client's own: three ids for two views, then one.
    NetworkViewID own[4];
    AsCurrent(client, [&] {
        for (NetworkViewID& id : own)
            ASSERT_TRUE(client.manager->AllocateViewID(id));
    });
    // own[0] goes to the root's view, own[1] to the child's, and own[2] is left over.
    instantiateCall({own[0], own[1], own[2]}, 255);
    const std::string heardByServer = "server: Instantiated from " + std::to_string(client.manager->GetPlayerID());
    EXPECT_TRUE(PumpUntil([&] { return CountHeard(heardByServer) == 1; }));
    PumpFor(50);
    EXPECT_EQ(CountHeard("client: Instantiated from 0"), 0u) << "not sent back to the instantiating client";
    const char* const mismatch = "Network.Instantiate received non-matching number of view id's as contained in prefab";
    EXPECT_EQ(m_Log->CountContaining(mismatch), 1u);
    // A wrong number of identifiers is reported but not refused: the copy is made, and the call is
    // buffered like a correct one.
    EXPECT_EQ(server.manager->GetRPCBuffer().size(), 1u);
    EXPECT_NE(server.manager->FindNetworkView(own[1]), nullptr);
    EXPECT_EQ(server.manager->FindNetworkView(own[2]), nullptr) << "the third id has no view to go to";

    // One id for the two views: the copy is kept, its child's view keeps the
    // identifier it was cloned with.
    instantiateCall({own[3]}, 255);
    // The second copy brings the number of heard lines, of mismatch messages and of buffered calls
    // to two each.
    EXPECT_TRUE(PumpUntil([&] { return CountHeard(heardByServer) == 2; }));
    EXPECT_EQ(m_Log->CountContaining(mismatch), 2u);
    NetworkView* partial = server.manager->FindNetworkView(own[3]);
    ASSERT_NE(partial, nullptr);
    Transform* partialChild = partial->GetGameObjectPtr()->GetTransform()->GetChild(0);
    ASSERT_NE(partialChild, nullptr);
    NetworkView* childView = FirstComponentOf<NetworkView>(*partialChild->GetGameObjectPtr());
    ASSERT_NE(childView, nullptr);
    EXPECT_EQ(childView->GetViewID(), NetworkViewID()) << "the prefab's own, unassigned";
    EXPECT_EQ(server.manager->GetRPCBuffer().size(), 2u);

    // A count beyond the bits that follow is refused before anything is made.
    instantiateCall({}, 255, 1000);
    EXPECT_TRUE(PumpUntil([&] {
        return m_Log->CountContaining("Network.Instantiate from player " + std::to_string(client.manager->GetPlayerID()) +
                                      " was refused: its parameters end before the view IDs they name") == 1;
    }));
    // Both counts are as before: the refused call was neither stored nor run.
    EXPECT_EQ(server.manager->GetRPCBuffer().size(), 2u);
    EXPECT_EQ(CountHeard(heardByServer), 2u);

    // A component index equal to the number of components is out of bounds.
    instantiateCall({}, static_cast<uint8_t>(prefab.root->GetComponentCount()));
    EXPECT_TRUE(PumpUntil([&] { return m_Log->CountContaining("Network.Instantiate component index is out of bounds.") >= 1; }));

    // Destroying a view that is not the client's own is refused.
    BitStream destroy;
    // Scene view 1 belongs to the shared object and was not allocated by the client.
    NetworkViewID::MakeSceneID(1).Pack(destroy);
    Call(client, "__RPCNetworkDestroy", destroy);
    EXPECT_TRUE(PumpUntil([&] { return m_Log->CountContaining("Network.Destroy from player") == 1; }));
    EXPECT_NE(server.manager->FindNetworkView(NetworkViewID::MakeSceneID(1)), nullptr);

    // A destroy of the client's own identifier that no view has: reported,
    // and still passed on to the other players.
    Side& other = AddSide("other", false, [&](NetworkManager& manager) { manager.AddPrefab(prefab.asset, *prefab.root); });
    (void)other;
    BitStream unknown;
    // The identifier left over above: it is the client's own, so the request is allowed, but the
    // server has no view for it.
    own[2].Pack(unknown);
    Call(client, "__RPCNetworkDestroy", unknown);
    const std::string notLocated = "Couldn't perform remote Network.Destroy because the network view '" + own[2].ToString() +
                                   "' could not be located.";
    // The sides log into the same capture, so two lines mean that two sides looked for the view.
    EXPECT_TRUE(PumpUntil([&] { return m_Log->CountContaining(notLocated) == 2; })) << "on the server and on the other player";
}
// The network manager of the global managers file (at its slot's local id)
// lists a prefab of the same file: a ship whose view observes the body of a
// sphere, with the receiving script, and a dancer child whose view observes
// an Animation of three legacy clips. All of it is written by the objects'
// own transfers and read back through the PersistentManager.
constexpr int32_t kPrefabFileManagerPathId = kNetworkManagerSlot + 1;
// Far above the manager's own identifier, so the ship and what follows it cannot run into the
// managers' range.
constexpr int32_t kPrefabFileShipPathId = 100;
const char* const kPrefabFileClips[] = {"Walk", "Run", "Wave"};

void WriteNetworkPrefabFile(const std::string& path, const GUID& asset)
{
    SceneFileBuilder file;
    NetworkManager* written = SceneFileBuilder::Make<NetworkManager>();
    ASSERT_NE(written, nullptr);
    // Hands the object to the builder, which looks after it until the file is written.
    file.Keep(*written);
    file.AddAt(kPrefabFileManagerPathId, *written);
    // The next object takes the identifier named here. Nothing may be added between this line and
    // the ship, as the test looks the prefab up under that number.
    file.ContinueAt(kPrefabFileShipPathId);
    GameObject& ship = file.MakeGameObject("Ship");
    file.AddComponent<SphereCollider>(ship);
    Rigidbody& body = file.AddComponent<Rigidbody>(ship);
    ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(file, ship, kRPCImage, "RPCReceiver"), nullptr);
    NetworkView& bodyView = file.AddComponent<NetworkView>(ship);
    // Observes the body in the file. When the prefab is cloned, this reference has to be turned to
    // the clone's own body, which the test checks.
    bodyView.SetObserved(&body);
    bodyView.SetStateSynchronization(NetworkView::kSyncReliableDeltaCompressed);

    GameObject& dancer = file.MakeGameObject("Dancer");
    SceneFileBuilder::SetParent(dancer, ship);
    Animation& animation = file.AddComponent<Animation>(dancer);
    DynamicArray<AnimationClip*> clips;
    for (const char* name : kPrefabFileClips)
    {
        AnimationClip* clip = SceneFileBuilder::Make<AnimationClip>();
        ASSERT_NE(clip, nullptr);
        clip->SetName(name);
        clip->m_AnimationType = 1;
        clip->m_WrapMode = 2;
        // x from 0 to 4 over four seconds.
        Vector3Curve position;
        for (float time : {0.0f, 4.0f})
        {
            Vector3Keyframe key;
            key.time = time;
            key.value = Vector3f(time, 0, 0);
            // A slope of 1 at both keys matches a rise of 4 over 4 seconds, so the curve is a
            // straight line.
            key.inSlope = key.outSlope = Vector3f(1, 0, 0);
            position.curve.m_Curve.PushBack(key);
        }
        clip->m_PositionCurves.PushBack(position);
        file.Keep(*clip);
        file.Add(*clip);
        clips.PushBack(clip);
    }
    animation.SetClips(clips);
    NetworkView& dancerView = file.AddComponent<NetworkView>(dancer);
    dancerView.SetObserved(&animation);
    dancerView.SetStateSynchronization(NetworkView::kSyncReliableDeltaCompressed);

    // Done last but before the write, so the stored table refers to a ship that is part of the
    // same file.
    written->AddPrefab(asset, ship);
    ASSERT_TRUE(file.Write(path));
}

TEST_F(NetworkRPCScriptTest, APrefabOfTheManagersFileArrivesWithItsBodysMotionItsAnimationAndItsScriptsCalls)
{
    // The clock and the physics world are locals and end with the test body, before TearDown runs.
    // That is why the scene is destroyed at the end of the body.
    FakeTimeManager clock;
    PhysicsWorldScope world;
    ASSERT_NE(GetPhysicsManager(), nullptr);
    ASSERT_NE(IAnimationStateNetworkProvider::Get(), nullptr) << "the animation module installs its provider";
    ASSERT_NO_FATAL_FAILURE(UseFolderOfFiles("network-prefab-file"));
    GUID asset;
    asset.data[0] = 0x5A1Fu;
    asset.data[2] = 0xB0D1u;
    ASSERT_NO_FATAL_FAILURE(WriteNetworkPrefabFile(m_Files->File(kGlobalManagersPath), asset));

    // Read as the player reads it: the manager, then the prefab it names.
    const InstanceID managerID = PersistentManagerInstance()->InstanceIdFromPathAndPathId(kGlobalManagersPath, kPrefabFileManagerPathId);
    ASSERT_EQ(FindLiveObject(managerID), nullptr) << "not loaded before it is asked for";
    // Looking the object up by its ID loads it, while FindLiveObject above only reports what is
    // already in memory.
    auto* loaded = dynamic_cast<NetworkManager*>(ObjectFromInstanceId(managerID));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetAssetToPrefab().size(), 1u);
    // Following the table's reference loads the ship in turn; up to here only its ID was known.
    GameObject* prefab = loaded->GetAssetToPrefab().begin()->second.Get();
    ASSERT_NE(prefab, nullptr) << "the prefab loads from the file";
    EXPECT_EQ(prefab->GetInstanceID(), PersistentManagerInstance()->InstanceIdFromPathAndPathId(kGlobalManagersPath, kPrefabFileShipPathId));
    // A call name must be known to the network before it can be used, and here nothing but the
    // loading of the script could have registered it.
    EXPECT_TRUE(std::find(GetScriptRPCNames().begin(), GetScriptRPCNames().end(), "Greet") != GetScriptRPCNames().end())
        << "the loaded script's attributed methods are registered";

    Side& server = AddSide("server", true, nullptr, loaded);
    // The client's manager is made from code and gets the same prefab under the same key, so the
    // two tables agree although only one came from the file.
    Side& client = AddSide("client", false, [&](NetworkManager& manager) { manager.AddPrefab(asset, *prefab); });
    server.manager->SetSendRate(1000.0f);
    AsCurrent(server, [&] { ASSERT_NE(server.manager->NetworkInstantiate(*prefab, Vector3f(0, 10, 0), Quaternionf::Identity(), 0), nullptr); });
    ASSERT_TRUE(PumpUntil([&] { return CountHeard("client: Instantiated from 0") == 1; }));
    const std::vector<NetworkView*> serverViews = CopiesLinkedTo(*server.manager);
    const std::vector<NetworkView*> clientViews = CopiesLinkedTo(*client.manager);
    ASSERT_EQ(serverViews.size(), 2u);
    ASSERT_EQ(clientViews.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(clientViews[i]->GetViewID(), serverViews[i]->GetViewID());
    EXPECT_EQ(serverViews[0]->GetOwnerAddress(), server.manager->GetOwnAddress()) << "the server owns what it instantiated";
    EXPECT_EQ(clientViews[0]->GetOwnerAddress().binaryAddress, 0u);
    GameObject& clientShip = *clientViews[0]->GetGameObjectPtr();
    EXPECT_STREQ(clientShip.GetName(), "Ship(Clone)");
    EXPECT_STREQ(clientViews[1]->GetGameObjectPtr()->GetName(), "Dancer");

    // The body: the server's falls, the client's copy (held kinematic)
    // moves only by the state that arrives.
    Rigidbody* serverBody = FirstComponentOf<Rigidbody>(*serverViews[0]->GetGameObjectPtr());
    Rigidbody* clientBody = FirstComponentOf<Rigidbody>(clientShip);
    ASSERT_TRUE(serverBody != nullptr && clientBody != nullptr && serverBody != clientBody);
    EXPECT_EQ(serverViews[0]->GetObserved(), serverBody) << "the copy's view observes the copy's own body";
    // Both copies live in one physics world, so gravity would pull this one down as well, and its
    // position would prove nothing about the state that arrives.
    clientBody->SetIsKinematic(true);
    // The steps run without pumping the network in between, and none run while it is pumped below,
    // so the position to be reached stays fixed.
    for (int step = 0; step < 30; ++step)
        CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
    const Vector3f fallen = serverBody->GetPosition();
    ASSERT_LT(fallen.y, 9.5f) << "the server's body falls";
    EXPECT_TRUE(PumpUntil([&] { return std::fabs(clientBody->GetPosition().y - fallen.y) < 0.001f; }))
        << "the client's copy is at " << clientBody->GetPosition().y << ", the server's at " << fallen.y;

    // The dancer's three states, through the installed provider.
    Animation* sender = FirstComponentOf<Animation>(*serverViews[1]->GetGameObjectPtr());
    Animation* receiver = FirstComponentOf<Animation>(*clientViews[1]->GetGameObjectPtr());
    ASSERT_TRUE(sender != nullptr && receiver != nullptr);
    ASSERT_EQ(sender->GetStateCount(), 3);
    ASSERT_EQ(receiver->GetStateCount(), 3);
    // Run is played while Wave is set by hand with a weight and a time of its own, so that enabled
    // flag, weight and time each have a value that must arrive. PumpUntil drives only the network,
    // so the times stay as set.
    sender->Play("Run", 0);
    sender->FindState("Run")->SetTime(1.5f);
    sender->FindState("Wave")->SetEnabled(true);
    sender->FindState("Wave")->SetWeight(0.25f, false);
    sender->FindState("Wave")->SetTime(3.0f);
    EXPECT_TRUE(PumpUntil([&] {
        const AnimationState& run = *receiver->FindState("Run");
        const AnimationState& wave = *receiver->FindState("Wave");
        return run.IsEnabled() && std::fabs(run.GetTime() - 1.5) < 1e-4 && wave.IsEnabled() && std::fabs(wave.GetWeight() - 0.25f) < 1e-4f &&
               std::fabs(wave.GetTime() - 3.0) < 1e-4;
    }));
    // Walk was not touched on the server: an untouched state must not be switched on by its
    // neighbours.
    EXPECT_FALSE(receiver->FindState("Walk")->IsEnabled());

    // The server calls the copy's script on the client, with arguments.
    BitStream greet;
    // Written by hand because WriteRPCHeader makes scene identifiers, while a copy's view has an
    // allocated one.
    serverViews[0]->GetViewID().Pack(greet);
    const uint8_t mode = 0;
    greet.WriteBits(&mode, 3, true);
    greet.Write(int32_t(3));
    StringCompressor::EncodeString("ahoy", 4096, greet);
    const uint64_t sentAt = 9000;
    // Sent straight from the server to the one client, where the other tests go from a client to
    // the server; Call cannot be used, as it sends to the server's address.
    ASSERT_TRUE(server.manager->GetPeer().Rpc("Greet", &greet, kNetReliableOrdered,
                                              server.manager->GetAddressOfPlayer(client.manager->GetPlayerID()), false, &sentAt));
    // 9000 ms arrive as 9 s, and the sender 0 is the server.
    const std::string expected = "client: Greet 3 ahoy at " + std::to_string(9.0) + " from 0 view " +
                                 std::to_string(serverViews[0]->GetViewID().GetID());
    EXPECT_TRUE(PumpUntil([&] { return CountHeard(expected) == 1; })) << (Heard().empty() ? "" : Heard().back());
    // The physics manager goes at the end of this scope: the bodies go first.
    EngineScriptStartup::DestroyScene();
}
} // namespace
} // namespace NetworkRPCScriptTests
