// The state packer's delta pass against a plain pass over the same values,
// messages through the peer layer against bare ENet on loopback, engine
// messages dispatched by the network manager's pump against a bare ENet
// service loop receiving the same datagrams, and the state of 100 network
// views sent every tick against bare ENet sends of the same bytes.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <time.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/NetPeer/BitStream.h"
#include "Platform/NetPeer/NetPeer.h"
#include "Platform/NetPeer/NetPeerProtocol.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Platform/NetPeer/LightweightDatabase.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkStateSerializers.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateStreamPacker.h"
#include "Runtime/Network/TestSupport/NetworkEngineStart.h"

namespace
{
// With one bit for an unchanged float and 32 for a plain one, the two "bits" counters should read
// 1,000 and 32,000.
const int kPackedFloats = 1000;

std::vector<float> BenchFloats()
{
    std::vector<float> values(kPackedFloats);
    // The values run from -100 to about 269.6 in steps of 0.37, so neighbours differ and the
    // unchanged case rests on the previous image, not on repeated values.
    for (int i = 0; i < kPackedFloats; ++i)
        values[i] = static_cast<float>(i) * 0.37f - 100.0f;
    return values;
}

// Every float as it was last sent: one bit each.
void BM_DeltaWriteOfUnchangedFloats(benchmark::State& state)
{
    std::vector<float> values = BenchFloats();
    std::vector<uint8_t> previous(values.size() * sizeof(float));
    // The previous state is the raw bytes of the floats in the order they are packed, so a plain
    // copy stands in for an earlier send and every value compares as unchanged.
    std::memcpy(previous.data(), values.data(), previous.size());
    BitStream stream;
    std::vector<uint8_t> image;
    // Reserved outside the loop, so that growing the image is not part of the measured time.
    image.reserve(previous.size());
    for (auto _ : state)
    {
        stream.Reset();
        image.clear();
        // A new packer for each pass starts again at the front of the previous image. The stream
        // and the image are emptied with it, so that passes do not pile up.
        StateStreamPacker packer(stream, &image, previous.data(), static_cast<int32_t>(previous.size()), false);
        for (float& value : values)
            packer.Serialize(value, 0.001f);
        // Keeps the compiler from dropping writes whose result nobody reads.
        benchmark::DoNotOptimize(stream.GetData());
        benchmark::DoNotOptimize(image.data());
    }
    // Reports the size of the last pass. It tells a slow delta pass from one that wrote the values
    // in full.
    state.counters["bits"] = stream.GetNumberOfBitsUsed();
}
// The repetition count becomes part of the benchmark's reported name, which main() spells out to
// form the ratios.
BENCHMARK(BM_DeltaWriteOfUnchangedFloats)->Repetitions(5);

// The same floats written plain: 32 bits each.
void BM_PlainWriteOfFloats(benchmark::State& state)
{
    std::vector<float> values = BenchFloats();
    BitStream stream;
    for (auto _ : state)
    {
        stream.Reset();
        // No previous image is given, so there is nothing to compare with and each float goes out
        // whole.
        StateStreamPacker packer(stream, false);
        for (float& value : values)
            packer.Serialize(value, 0.001f);
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.counters["bits"] = stream.GetNumberOfBitsUsed();
}
BENCHMARK(BM_PlainWriteOfFloats)->Repetitions(5);

const int kMessages = 10000;
const int kMessageBytes = 100;

// Sleeps for 100 microseconds. The connection loops allow 20,000 steps, so they give up after at
// least 2 seconds of waiting.
void BenchPause()
{
    struct timespec pause = {0, 100000};
    nanosleep(&pause, nullptr);
}

// Two bare ENet hosts on loopback, set up as the layer sets its host up, with
// the client's link to the server up; `error` says why not.
struct BenchBareLink
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* link = nullptr;
    const char* error = nullptr;

    // Failures are left in `error` and not thrown, so the caller has to check it before using
    // `link`.
    BenchBareLink()
    {
        enet_initialize();
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        // Port 0 lets the system choose, so both hosts can be created from the same address
        // without a clash.
        address.port = 0;
        // Both hosts are created without bandwidth limits, the two zeros at the end, so ENet does
        // not throttle the comparison.
        server = enet_host_create(&address, 3, NetPeerProtocol::kChannelCount, 0, 0);
        client = enet_host_create(&address, 2, NetPeerProtocol::kChannelCount, 0, 0);
        // One of the hosts may exist already. The destructor checks each pointer on its own and
        // frees whichever was made.
        if (server == nullptr || client == nullptr)
        {
            error = "no loopback socket";
            return;
        }
        for (ENetHost* host : {server, client})
        {
            // The same limits as the layer's, so that neither side of a comparison can hold more
            // data or larger packets than the other.
            host->maximumPacketSize = NetPeerProtocol::kMaxPacketBytes;
            host->maximumWaitingData = NetPeerProtocol::kMaxWaitingBytes;
        }
        // Read back from the host because the port was chosen when the socket was bound; `address`
        // still says 0.
        ENetAddress target = server->address;
        link = enet_host_connect(client, &target, NetPeerProtocol::kChannelCount, 0);
        bool up = false;
        ENetEvent event;
        // One thread plays both ends, so each step has to service both for the handshake to
        // advance. The connect event on the client is the one that counts.
        for (int step = 0; step < 20000 && !up; ++step)
        {
            while (enet_host_service(server, &event, 0) > 0)
            {
            }
            while (enet_host_service(client, &event, 0) > 0)
                up = up || event.type == ENET_EVENT_TYPE_CONNECT;
            BenchPause();
        }
        if (!up)
            error = "the link did not come up";
    }
    ~BenchBareLink()
    {
        // Destroying the client host also frees its peers, `link` among them, so the link needs no
        // release of its own and must not outlive this object.
        if (client != nullptr)
            enet_host_destroy(client);
        if (server != nullptr)
            enet_host_destroy(server);
    }
};

// 10,000 reliable ordered messages of 100 bytes from a client to a server,
// until the server has them all.
void BM_ReliableMessagesThroughThePeerLayer(benchmark::State& state)
{
    NetPeer server, client;
    // The second start-up is tried only if the first one worked. Port 0 again means that the
    // system picks, and GetOwnPort() below tells the client which port it was.
    if (!server.Startup(2, 0, "127.0.0.1") || !client.Startup(1, 0, "127.0.0.1"))
    {
        state.SkipWithError("no loopback socket");
        return;
    }
    server.SetMaximumIncomingConnections(1);
    client.Connect("127.0.0.1", server.GetOwnPort(), nullptr, 0);
    const SystemAddress serverAddress = server.GetOwnAddress();
    for (int step = 0; step < 20000 && !client.IsConnected(serverAddress); ++step)
    {
        // Whatever arrives during the handshake is thrown away, each packet going back to the peer
        // that handed it out.
        for (NetPeer* peer : {&server, &client})
            while (NetPacket* packet = peer->Receive())
                peer->DeallocatePacket(packet);
        BenchPause();
    }
    if (!client.IsConnected(serverAddress))
    {
        state.SkipWithError("the link did not come up");
        return;
    }
    std::vector<uint8_t> message(kMessageBytes, 0x42);
    // The first byte marks a message of the benchmark. The server counts only packets that start
    // with it, so the layer's own packets do not inflate the total.
    message[0] = 150;
    for (auto _ : state)
    {
        // The whole batch is queued before either side is drained, as in the bare ENet version.
        for (int i = 0; i < kMessages; ++i)
            client.Send(message.data(), kMessageBytes, kNetReliableOrdered, serverAddress, false);
        int received = 0;
        // Ends the wait after 30 seconds, so a lost message becomes a reported error and not a
        // hang.
        const uint64_t deadline = NetPeer::GetTimeMs() + 30000;
        while (received < kMessages && NetPeer::GetTimeMs() < deadline)
        {
            // The client is drained as well as the server, since reliable delivery is two-way
            // traffic: acknowledgements have to come back to the sender.
            while (NetPacket* packet = client.Receive())
                client.DeallocatePacket(packet);
            while (NetPacket* packet = server.Receive())
            {
                received += packet->data[0] == 150 ? 1 : 0;
                server.DeallocatePacket(packet);
            }
        }
        if (received < kMessages)
            state.SkipWithError("messages were lost");
    }
}
// A fixed count of three batches per repetition, so the library does not search for an iteration
// count of its own. It also ends up in the name that main() uses.
BENCHMARK(BM_ReliableMessagesThroughThePeerLayer)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The same through bare ENet, set up as the layer sets it up.
void BM_ReliableMessagesThroughBareENet(benchmark::State& state)
{
    BenchBareLink bare;
    if (bare.error != nullptr)
    {
        state.SkipWithError(bare.error);
        return;
    }
    ENetHost* const server = bare.server;
    ENetHost* const client = bare.client;
    ENetPeer* const link = bare.link;
    ENetEvent event;
    // The same payload and marker byte as on the layer's side, so both receivers do the same check
    // per message.
    std::vector<uint8_t> message(kMessageBytes, 0x42);
    message[0] = 150;
    for (auto _ : state)
    {
        // Creating each packet copies the payload, so the shared buffer can be reused at once.
        // That cost belongs to the measured time.
        for (int i = 0; i < kMessages; ++i)
            enet_peer_send(link, 0, enet_packet_create(message.data(), kMessageBytes, ENET_PACKET_FLAG_RELIABLE));
        int received = 0;
        const uint64_t deadline = NetPeer::GetTimeMs() + 30000;
        while (received < kMessages && NetPeer::GetTimeMs() < deadline)
        {
            // Servicing the client is what puts the queued packets on the wire and takes in the
            // acknowledgements. With only the server serviced, the batch would never finish.
            while (enet_host_service(client, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            }
            while (enet_host_service(server, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    received += event.packet->data[0] == 150 ? 1 : 0;
                    // A received packet belongs to the receiver, which has to destroy it after
                    // reading.
                    enet_packet_destroy(event.packet);
                }
            }
        }
        if (received < kMessages)
            state.SkipWithError("messages were lost");
    }
}
BENCHMARK(BM_ReliableMessagesThroughBareENet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// Small engine messages: 9,999 remove-RPC requests (id, int32 player, a
// 16-bit view id, uint32 group mask: 11 bytes) and a client init to end the
// batch, which the server refuses with a logged error. Reliable ordered, so
// the end arrives last.
const int kEngineMessages = 10000;
// Sent in bursts with both sides serviced between them, as a game sends a
// frame's messages: 10,000 at once make ENet retransmit while the receiver
// works through them, and its search of the sent list for each repeated
// acknowledgement then swamps both sides alike.
const int kEngineBurst = 500;
const uint8_t kRemoveRpcsMessage[11] = {130, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kEndOfBatchMessage[1] = {129};
// Only ever counts up, across batches and repetitions. A batch compares it with the value it had
// at the start and so needs no reset.
int s_BenchBatchEnds = 0;

void BenchCountBatchEnds(const std::string& message, std::string&, std::string&, int, std::string&, int&, int, int)
{
    // rfind with position 0 tests for a prefix. The text has to match what the manager logs for a
    // refused client init; if that wording changed, no end would be seen and every batch would run
    // into its deadline.
    if (message.rfind("A client init from", 0) == 0)
        ++s_BenchBatchEnds;
}

// Prints nothing, which keeps the time of writing the refused init's error to the console out of
// the measurement.
int BenchQuietConsole(int, const char*, va_list)
{
    return 0;
}

// The engine with the classes the network manager needs, once.
void BenchStartEngine()
{
    // A local static is initialised on the first call only, so each benchmark that needs the
    // engine can call this without starting it twice.
    static const bool started = [] {
        StartNetworkEngine();
        return true;
    }();
    (void)started;
}

// The client is a peer of the layer; the server is a network manager in
// slot 13, pumped as the player loop pumps it, its debug level -1 (the
// unhandled-message line is silenced; the refused init is still logged).
void BM_EngineMessagesDispatchedByNetworkUpdate(benchmark::State& state)
{
    BenchStartEngine();
    NetworkManager* server = MakeNetworkManager();
    server->SetDebugLevel(-1);
    NetPeer client;
    if (!server->InitializeServer(2, 0, nullptr, "127.0.0.1") || !client.Startup(1, 0, "127.0.0.1"))
    {
        state.SkipWithError("no loopback socket");
        return;
    }
    SetManagerInContext(kNetworkManagerSlot, server);
    SetConsolePrintHook(&BenchQuietConsole);
    // The log hook is the benchmark's only view of the server's progress: the manager consumes the
    // messages itself, and the refused init at the end of a batch is what can be observed from
    // outside.
    SetLogPreprocessHook(&BenchCountBatchEnds);
    client.Connect("127.0.0.1", server->GetPort(), nullptr, 0);
    const SystemAddress serverAddress = server->GetOwnAddress();
    for (int step = 0; step < 20000 && !client.IsConnected(serverAddress); ++step)
    {
        // The server advances through its NetworkUpdate and the client through Receive, so both
        // are called in each step.
        server->NetworkUpdate();
        while (NetPacket* packet = client.Receive())
            client.DeallocatePacket(packet);
        BenchPause();
    }
    if (!client.IsConnected(serverAddress))
    {
        state.SkipWithError("the link did not come up");
        return;
    }
    for (auto _ : state)
    {
        const int endsBefore = s_BenchBatchEnds;
        for (int i = 0; i < kEngineMessages - 1; ++i)
        {
            client.Send(kRemoveRpcsMessage, sizeof(kRemoveRpcsMessage), kNetReliableOrdered, serverAddress, false);
            // True at i = 499, 999 and so on up to 9499. These 19 bursts cover 9,500 messages; the
            // remaining 499 and the end message are left to the loop below.
            if (i % kEngineBurst == kEngineBurst - 1)
            {
                while (NetPacket* packet = client.Receive())
                    client.DeallocatePacket(packet);
                server->NetworkUpdate();
            }
        }
        client.Send(kEndOfBatchMessage, sizeof(kEndOfBatchMessage), kNetReliableOrdered, serverAddress, false);
        const uint64_t deadline = NetPeer::GetTimeMs() + 30000;
        // Waiting for the end message is enough, since ordered delivery means that everything sent
        // before it has been dispatched by then.
        while (s_BenchBatchEnds == endsBefore && NetPeer::GetTimeMs() < deadline)
        {
            while (NetPacket* packet = client.Receive())
                client.DeallocatePacket(packet);
            server->NetworkUpdate();
        }
        if (s_BenchBatchEnds == endsBefore)
            state.SkipWithError("messages were lost");
    }
    // The hooks are global and are taken out before the benchmark leaves. The manager leaves its
    // slot before it is deleted, so that the slot never points to a dead object.
    SetLogPreprocessHook(nullptr);
    SetConsolePrintHook(nullptr);
    SetManagerInContext(kNetworkManagerSlot, nullptr);
    client.Shutdown(0);
    DeleteObject(server);
}
BENCHMARK(BM_EngineMessagesDispatchedByNetworkUpdate)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The same datagrams (the layer's user frame byte, then the message) from a
// bare ENet client to a bare ENet server whose service loop takes each and
// looks at its id.
void BM_EngineMessagesReceivedByBareENet(benchmark::State& state)
{
    BenchBareLink bare;
    if (bare.error != nullptr)
    {
        state.SkipWithError(bare.error);
        return;
    }
    ENetHost* const server = bare.server;
    ENetHost* const client = bare.client;
    ENetPeer* const link = bare.link;
    ENetEvent event;
    // Twelve bytes in all: the frame byte, then the eleven of the message copied in behind it.
    uint8_t removeRpcs[1 + sizeof(kRemoveRpcsMessage)] = {NetPeerProtocol::kFrameUser};
    std::memcpy(removeRpcs + 1, kRemoveRpcsMessage, sizeof(kRemoveRpcsMessage));
    const uint8_t endOfBatch[2] = {NetPeerProtocol::kFrameUser, kEndOfBatchMessage[0]};
    for (auto _ : state)
    {
        bool ended = false;
        int taken = 0;
        // Shared by the bursts and the final wait. `event`, `taken` and `ended` are captured by
        // reference, so progress made during the bursts counts in the wait too.
        auto serviceBoth = [&] {
            while (enet_host_service(client, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            }
            while (enet_host_service(server, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++taken;
                    // The id is at index 1, behind the frame byte. Once set, `ended` stays set,
                    // whatever the other packets hold.
                    ended = ended || event.packet->data[1] == kEndOfBatchMessage[0];
                    enet_packet_destroy(event.packet);
                }
            }
        };
        for (int i = 0; i < kEngineMessages - 1; ++i)
        {
            enet_peer_send(link, 0, enet_packet_create(removeRpcs, sizeof(removeRpcs), ENET_PACKET_FLAG_RELIABLE));
            // The same burst rhythm as on the manager's side, so ENet has equally many
            // unacknowledged packets in flight in both runs.
            if (i % kEngineBurst == kEngineBurst - 1)
                serviceBoth();
        }
        enet_peer_send(link, 0, enet_packet_create(endOfBatch, sizeof(endOfBatch), ENET_PACKET_FLAG_RELIABLE));
        const uint64_t deadline = NetPeer::GetTimeMs() + 30000;
        while (!ended && NetPeer::GetTimeMs() < deadline)
            serviceBoth();
        // Here each packet can be counted, so the check asks for exactly 9,999 requests plus the
        // end message.
        if (!ended || taken != kEngineMessages)
            state.SkipWithError("messages were lost");
    }
}
BENCHMARK(BM_EngineMessagesReceivedByBareENet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// 100 views observing transforms that move every tick, on a server with one
// joined client, for 100 ticks: each tick is a frame of the server's
// NetworkUpdate, whose send pass has every view pack its delta and send it
// reliable ordered; the client takes every message.
const int kSyncViews = 100;
// With 100 views this gives 10,000 state messages per iteration, the total that both benchmarks of
// the pair wait for.
const int kSyncTicks = 100;

// The frame clock of the server's send timer: a second on per frame, so
// that every frame's update sends at a rate of two a second.
double s_BenchFrameClock = 0.0;
// Time moves with the calls and not with the machine: the first read gives 1, the second 2. A rate
// of two a second asks for half a second between sends, so a full second is always enough.
double BenchFrameClock()
{
    s_BenchFrameClock += 1.0;
    return s_BenchFrameClock;
}

// Has no clean-up of its own for the server and the objects. BenchSyncTearDown must run on every
// way out, also after a set-up that left `error` set.
struct BenchSyncWorld
{
    NetworkManager* server = nullptr;
    NetPeer client;
    std::vector<NetworkView*> views;
    std::vector<GameObject*> objects;
    const char* error = nullptr;
};

// Takes every packet the client has; the count of state messages among them.
int BenchDrainStateMessages(NetPeer& client)
{
    int states = 0;
    while (NetPacket* packet = client.Receive())
    {
        // A state message starts with the timestamp id, then 8 bytes of time, then its own id at
        // index 9. The length is tested first so that shorter packets are not read past their end.
        states += packet->length > 9 && packet->data[0] == kNetIdTimestamp && packet->data[9] == kNetMsgStateUpdate ? 1 : 0;
        client.DeallocatePacket(packet);
    }
    return states;
}

void BenchSyncSetUp(BenchSyncWorld& world)
{
    BenchStartEngine();
    world.server = MakeNetworkManager();
    world.server->SetDebugLevel(-1);
    // A rate of 0 stops the periodic send pass, so state does not go out on its own until the
    // benchmark turns the rate up.
    world.server->SetSendRate(0.0f);
    if (!world.server->InitializeServer(2, 0, nullptr, "127.0.0.1") || !world.client.Startup(1, 0, "127.0.0.1"))
    {
        world.error = "no loopback socket";
        return;
    }
    // The manager has to be in its slot before the views are made further down.
    SetManagerInContext(kNetworkManagerSlot, world.server);
    world.client.Connect("127.0.0.1", world.server->GetPort(), nullptr, 0);
    const SystemAddress serverAddress = world.server->GetOwnAddress();
    bool joinSent = false;
    // Waits for the server to count a connection, which takes more than a link: the client must
    // also have sent its join request and had it accepted.
    for (int step = 0; step < 20000 && world.server->GetConnectionCount() == 0; ++step)
    {
        world.server->NetworkUpdate();
        BenchDrainStateMessages(world.client);
        // Sent once the link is up. If Send fails, joinSent stays false and the next step tries
        // again.
        if (!joinSent && world.client.IsConnected(serverAddress))
        {
            const uint8_t join[5] = {kNetMsgJoinRequest, 0, 0, 0, 1};
            joinSent = world.client.Send(join, sizeof(join), kNetReliableOrdered, serverAddress, false);
        }
        BenchPause();
    }
    if (world.server->GetConnectionCount() == 0)
    {
        world.error = "the client did not join";
        return;
    }
    for (int i = 0; i < kSyncViews; ++i)
    {
        // The view ids run from 1 to 100. The bare ENet benchmark packs the same ids, so that the
        // messages match.
        NetworkView* view = MakeNetworkViewObject(static_cast<uint32_t>(i + 1), NetworkView::kSyncReliableDeltaCompressed);
        world.objects.push_back(view->GetGameObjectPtr());
        world.views.push_back(view);
    }
    // The initial states go out first.
    for (NetworkView* view : world.views)
        view->SendStateToAllButOwner();
}

// The views' objects go while the manager is still in its slot, then the client closes, and the
// server is deleted last, after its slot has been emptied.
void BenchSyncTearDown(BenchSyncWorld& world)
{
    for (GameObject* object : world.objects)
        DestroyGameObjectHierarchyImmediate(*object);
    world.client.Shutdown(0);
    SetManagerInContext(kNetworkManagerSlot, nullptr);
    if (world.server != nullptr)
        DeleteObject(world.server);
}

void BM_ViewStateSyncOf100Views(benchmark::State& state)
{
    BenchSyncWorld world;
    BenchSyncSetUp(world);
    if (world.error != nullptr)
    {
        state.SkipWithError(world.error);
        BenchSyncTearDown(world);
        return;
    }
    // Checked up front because a view outside the list would never send. The benchmark would then
    // wait 30 seconds and report lost messages, hiding the real cause.
    if (world.server->GetSynchronisedViews().size() != static_cast<size_t>(kSyncViews))
    {
        state.SkipWithError("the views are not in the server's send list");
        BenchSyncTearDown(world);
        return;
    }
    const NetworkEnvironment previous = GetNetworkEnvironment();
    // A copy with only the clock replaced, so the rest of the environment works as before. It is
    // installed after the set-up, which still ran on the previous clock.
    NetworkEnvironment frames = previous;
    frames.realtimeSinceStart = &BenchFrameClock;
    SetNetworkEnvironment(frames);
    // Lives outside the loop and keeps growing by 0.01 per tick, so a new iteration goes on from
    // where the last one stopped.
    float x = 0.0f;
    for (auto _ : state)
    {
        int received = 0;
        // Set again for each iteration, because the end of the previous one turned sending off.
        world.server->SetSendRate(2.0f);
        for (int tick = 0; tick < kSyncTicks; ++tick)
        {
            x += 0.01f;
            for (GameObject* object : world.objects)
                object->GetTransform()->SetLocalPosition(Vector3f(x, 0, 0));
            world.server->NetworkUpdate();
            // Draining in each tick keeps the client's acknowledgements flowing and its queue
            // short while the server goes on sending.
            received += BenchDrainStateMessages(world.client);
        }
        // The last frames' messages: pumped out without sending more.
        world.server->SetSendRate(0.0f);
        const uint64_t deadline = NetPeer::GetTimeMs() + 30000;
        while (received < kSyncViews * kSyncTicks && NetPeer::GetTimeMs() < deadline)
        {
            world.server->NetworkUpdate();
            received += BenchDrainStateMessages(world.client);
        }
        if (received < kSyncViews * kSyncTicks)
            state.SkipWithError("state messages were lost");
    }
    // The clock is put back before the tear-down, so nothing after this benchmark runs on the
    // artificial time.
    SetNetworkEnvironment(previous);
    BenchSyncTearDown(world);
}
BENCHMARK(BM_ViewStateSyncOf100Views)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The same messages, packed once beforehand, sent by a bare ENet host to a
// bare ENet client with the layer's user frame byte in front.
void BM_ViewStateBytesThroughBareENet(benchmark::State& state)
{
    BenchBareLink bare;
    if (bare.error != nullptr)
    {
        state.SkipWithError(bare.error);
        return;
    }
    // One tick's message of one view: a transform whose x moved since the last send.
    std::vector<uint8_t> previousImage;
    {
        BitStream first;
        StateStreamPacker packer(first, &previousImage, nullptr, 0, false);
        Vector3f position(0, 0, 0), scale(1, 1, 1);
        Quaternionf rotation = Quaternionf::Identity();
        packer.Serialize(position, kNetworkPositionDelta);
        packer.Serialize(rotation, kNetworkRotationDelta);
        packer.Serialize(scale, kNetworkPositionDelta);
    }
    std::vector<std::vector<uint8_t>> messages;
    for (int i = 0; i < kSyncViews; ++i)
    {
        BitStream stream;
        // Builds the message as the layer would frame it: the frame byte, the timestamp id, 8
        // bytes of time, and the state id at index 10. The time is stamped once here and repeated
        // in every tick.
        stream.Write(static_cast<uint8_t>(NetPeerProtocol::kFrameUser));
        stream.Write(static_cast<uint8_t>(kNetIdTimestamp));
        stream.Write(static_cast<uint64_t>(NetPeer::GetTimeMs()));
        stream.Write(static_cast<uint8_t>(kNetMsgStateUpdate));
        NetworkViewID::MakeSceneID(static_cast<uint32_t>(i + 1)).Pack(stream);
        std::vector<uint8_t> image;
        StateStreamPacker packer(stream, &image, previousImage.data(), static_cast<int32_t>(previousImage.size()), false);
        // Only x differs from the previous image, so the other components are packed as unchanged
        // and the message has the size of a moving view's delta.
        Vector3f position(0.01f, 0, 0), scale(1, 1, 1);
        Quaternionf rotation = Quaternionf::Identity();
        packer.Serialize(position, kNetworkPositionDelta);
        packer.Serialize(rotation, kNetworkRotationDelta);
        packer.Serialize(scale, kNetworkPositionDelta);
        // The length is in whole bytes, although the packed delta may end inside the last one.
        messages.emplace_back(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }
    ENetEvent event;
    for (auto _ : state)
    {
        int received = 0;
        auto serviceBoth = [&] {
            // bare.link is the client host's peer for the server, so the state messages arrive
            // here, at the server host.
            while (enet_host_service(bare.server, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    // One further along than in BenchDrainStateMessages, because bare ENet leaves
                    // the frame byte in the data where the layer has removed it.
                    received += event.packet->dataLength > 10 && event.packet->data[10] == kNetMsgStateUpdate ? 1 : 0;
                    enet_packet_destroy(event.packet);
                }
            }
            while (enet_host_service(bare.client, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            }
        };
        for (int tick = 0; tick < kSyncTicks; ++tick)
        {
            // One packet per view, not one per tick, as the network views send them. The vectors
            // are reused in every tick because enet_packet_create copies their bytes.
            for (const std::vector<uint8_t>& message : messages)
                enet_peer_send(bare.link, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
            serviceBoth();
        }
        const uint64_t deadline = NetPeer::GetTimeMs() + 30000;
        while (received < kSyncViews * kSyncTicks && NetPeer::GetTimeMs() < deadline)
            serviceBoth();
        if (received < kSyncViews * kSyncTicks)
            state.SkipWithError("messages were lost");
    }
}
BENCHMARK(BM_ViewStateBytesThroughBareENet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// A host-list reply of 1,000 hosts, as the master server sends it after the
// id: its own four columns, the eight a host registers and the host's GUID.
const int kListedHosts = 1000;

// One row with a number and a text for each of the 13 columns. A column uses one of the two, and
// the other stays 0 or empty. The indices follow the column order in BenchHostReply, so the two
// have to change together.
struct BenchHostCells
{
    double numbers[13];
    std::string texts[13];
};

std::vector<BenchHostCells> BenchHostRows()
{
    std::vector<BenchHostCells> rows(kListedHosts);
    for (int i = 0; i < kListedHosts; ++i)
    {
        BenchHostCells& row = rows[i];
        for (double& number : row.numbers)
            number = 0.0;
        // The last part repeats every 250 rows, so 1,000 hosts share 250 addresses; the port,
        // 40000 + i, still tells them apart.
        row.texts[0] = "10.0.0." + std::to_string(i % 250);
        row.numbers[1] = 40000 + i;
        row.numbers[4] = i % 2;
        row.texts[5] = "Game number " + std::to_string(i);
        row.numbers[6] = i % 8;
        row.numbers[7] = 8;
        row.numbers[8] = i % 3 == 0;
        // Two slots of 16 zero bytes. A dotted IPv4 address has at most 15 characters, so each
        // fits its slot with the terminator. Row 999 ends both addresses in 3 and 249, from 999 /
        // 250 and 999 % 250.
        std::string addresses(32, '\0');
        std::snprintf(&addresses[0], 16, "192.168.%d.%d", i / 250, i % 250);
        std::snprintf(&addresses[16], 16, "10.1.%d.%d", i / 250, i % 250);
        row.texts[9] = addresses;
        row.numbers[10] = 25000 + i;
        row.texts[11] = "a comment of the host";
        // Kept as text because a double cannot hold numbers of this size exactly: near 1.3e18 its
        // steps are 256 apart, and neighbouring hosts would end up with the same id.
        row.texts[12] = std::to_string(0x1234567800000000ull + static_cast<uint64_t>(i));
    }
    return rows;
}

std::vector<uint8_t> BenchHostReply(const std::vector<BenchHostCells>& cells)
{
    const std::vector<NetTableColumn> columns = {
        {"Sender address", kNetCellText},     {"Sender port", kNetCellNumeric},  {"Row creation time", kNetCellNumeric},
        {"Row update time", kNetCellNumeric}, {"NAT", kNetCellNumeric},          {"Game name", kNetCellText},
        {"Connected players", kNetCellNumeric}, {"Player limit", kNetCellNumeric}, {"Password protected", kNetCellNumeric},
        {"IP address", kNetCellBinary},       {"Port", kNetCellNumeric},         {"Comment", kNetCellText},
        {"Host identifier", kNetCellText}};
    std::vector<NetTableRow> rows(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
    {
        rows[i].rowID = static_cast<uint32_t>(i + 1);
        // Every cell is marked present, so the decoder has the full 13 columns to read in every
        // row.
        rows[i].present.assign(13, true);
        rows[i].cells.resize(13);
        for (int c = 0; c < 13; ++c)
        {
            // Both halves are copied whatever the column's type, since the unused one is only 0 or
            // empty.
            rows[i].cells[c].number = cells[i].numbers[c];
            rows[i].cells[c].bytes = cells[i].texts[c];
        }
    }
    BitStream stream;
    WriteNetTable(stream, columns, rows);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The interface's decode of the reply into its host list.
void BM_HostListDecodeOf1000Rows(benchmark::State& state)
{
    BenchStartEngine();
    // Building and encoding the table happens once, outside the loop, so only the decoding is
    // timed.
    const std::vector<uint8_t> reply = BenchHostReply(BenchHostRows());
    MasterServerInterface* face =
        static_cast<MasterServerInterface*>(CreateObjectOfClass(MasterServerInterface::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    for (auto _ : state)
    {
        // Each iteration starts from an empty list. Freeing the previous hosts is part of the
        // time, as it is in the plain copy.
        face->ClearHostList();
        if (!face->DecodeHostList(reply.data(), static_cast<uint32_t>(reply.size())))
            state.SkipWithError("the reply did not decode");
        benchmark::DoNotOptimize(face->GetHostList().data());
    }
    // Looks at the list of the last iteration: a reply can decode without an error and still give
    // too few hosts.
    if (face->GetHostList().size() != static_cast<size_t>(kListedHosts))
        state.SkipWithError("hosts were lost");
    DestroyObjectImmediate(face);
}
BENCHMARK(BM_HostListDecodeOf1000Rows)->Repetitions(5);

// The same cells, already apart, copied into the same records by a plain loop.
void BM_HostListPlainCopyOf1000Rows(benchmark::State& state)
{
    // The engine's allocator serves both sides.
    BenchStartEngine();
    const std::vector<BenchHostCells> rows = BenchHostRows();
    // The reply has no column for the game type, so every record gets this one text, copied per
    // host like the other strings.
    const std::string gameType = "orvel-bench";
    std::vector<HostData> hosts;
    for (auto _ : state)
    {
        // Frees the previous iteration's records inside the timed loop, matching ClearHostList()
        // in the decoding benchmark.
        hosts.clear();
        std::vector<HostData> list;
        list.reserve(rows.size());
        for (const BenchHostCells& row : rows)
        {
            list.emplace_back();
            HostData& host = list.back();
            host.useNat = static_cast<int32_t>(row.numbers[4]);
            host.gameType = gameType;
            host.gameName = row.texts[5];
            host.connectedPlayers = static_cast<int32_t>(row.numbers[6]);
            host.playerLimit = static_cast<int32_t>(row.numbers[7]);
            const std::string& addresses = row.texts[9];
            // One entry per 16-byte slot, so the 32 bytes of a row give room for two addresses.
            host.IP.reserve(addresses.size() / 16);
            // Stops at the end of the cell or at the first slot that starts with a zero byte.
            // strnlen keeps a slot without a terminator from running into the next one.
            for (size_t slot = 0; slot < addresses.size() / 16 && addresses[slot * 16] != '\0'; ++slot)
                host.IP.emplace_back(addresses.data() + slot * 16, strnlen(addresses.data() + slot * 16, 16));
            host.port = static_cast<int32_t>(row.numbers[10]);
            host.passwordProtected = row.numbers[8] != 0.0;
            host.comment = row.texts[11];
            host.guid = row.texts[12];
        }
        // The finished list is handed over whole, and `hosts` never holds a half-built one.
        hosts.swap(list);
        benchmark::DoNotOptimize(hosts.data());
    }
}
BENCHMARK(BM_HostListPlainCopyOf1000Rows)->Repetitions(5);
} // namespace

int main(int argc, char** argv)
{
    // Repetitions of each pair alternate, so that neither side gets the machine's quieter moments.
    std::vector<char*> arguments(argv, argv + argc);
    // Must stay alive until the benchmarks have run, since the argument array holds only a pointer
    // to its characters.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(interleave.data());
    // Each entry has a title, the measured side and the side it is divided by. The names must
    // equal the registered ones with their suffixes, so a change to Iterations or Repetitions
    // above has to be repeated here; BM_HostListDecodeOf1000Rows has no iteration count set and so
    // carries only "/repeats:5".
    return TestSupport::RunBenchmarksWithRatios(
        static_cast<int>(arguments.size()), arguments.data(),
        {{"delta write of 1,000 unchanged floats / plain (target <= 1.5)", "BM_DeltaWriteOfUnchangedFloats/repeats:5", "BM_PlainWriteOfFloats/repeats:5"},
         {"10,000 reliable 100-byte messages, peer layer / bare ENet (target <= 1.2)", "BM_ReliableMessagesThroughThePeerLayer/iterations:3/repeats:5",
          "BM_ReliableMessagesThroughBareENet/iterations:3/repeats:5"},
         {"10,000 small engine messages, NetworkUpdate / bare ENet service loop (target <= 1.3)",
          "BM_EngineMessagesDispatchedByNetworkUpdate/iterations:3/repeats:5", "BM_EngineMessagesReceivedByBareENet/iterations:3/repeats:5"},
         {"state of 100 views per tick to one client, network views / bare ENet send of the same bytes (target <= 1.5)",
          "BM_ViewStateSyncOf100Views/iterations:3/repeats:5", "BM_ViewStateBytesThroughBareENet/iterations:3/repeats:5"},
         {"host-list reply of 1,000 rows, decode into the host list / plain copy of the cells (target <= 2)",
          "BM_HostListDecodeOf1000Rows/repeats:5", "BM_HostListPlainCopyOf1000Rows/repeats:5"}});
}
