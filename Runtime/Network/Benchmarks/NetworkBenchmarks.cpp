// The state packer's delta pass against a plain pass over the same values,
// and messages through the peer layer against bare ENet on loopback.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <time.h>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/NetPeer/BitStream.h"
#include "Platform/NetPeer/NetPeer.h"
#include "Platform/NetPeer/NetPeerProtocol.h"
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/Network/StateStreamPacker.h"

namespace
{
const int kPackedFloats = 1000;

std::vector<float> BenchFloats()
{
    std::vector<float> values(kPackedFloats);
    for (int i = 0; i < kPackedFloats; ++i)
        values[i] = static_cast<float>(i) * 0.37f - 100.0f;
    return values;
}

// Every float as it was last sent: one bit each.
void BM_DeltaWriteOfUnchangedFloats(benchmark::State& state)
{
    std::vector<float> values = BenchFloats();
    std::vector<uint8_t> previous(values.size() * sizeof(float));
    std::memcpy(previous.data(), values.data(), previous.size());
    BitStream stream;
    std::vector<uint8_t> image;
    image.reserve(previous.size());
    for (auto _ : state)
    {
        stream.Reset();
        image.clear();
        StateStreamPacker packer(stream, &image, previous.data(), static_cast<int32_t>(previous.size()), false);
        for (float& value : values)
            packer.Serialize(value, 0.001f);
        benchmark::DoNotOptimize(stream.GetData());
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["bits"] = stream.GetNumberOfBitsUsed();
}
BENCHMARK(BM_DeltaWriteOfUnchangedFloats)->Repetitions(5);

// The same floats written plain: 32 bits each.
void BM_PlainWriteOfFloats(benchmark::State& state)
{
    std::vector<float> values = BenchFloats();
    BitStream stream;
    for (auto _ : state)
    {
        stream.Reset();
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

void BenchPause()
{
    struct timespec pause = {0, 100000};
    nanosleep(&pause, nullptr);
}

// 10,000 reliable ordered messages of 100 bytes from a client to a server,
// until the server has them all.
void BM_ReliableMessagesThroughThePeerLayer(benchmark::State& state)
{
    NetPeer server, client;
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
    message[0] = 150;
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
            client.Send(message.data(), kMessageBytes, kNetReliableOrdered, serverAddress, false);
        int received = 0;
        const uint64_t deadline = NetPeer::GetTimeMs() + 30000;
        while (received < kMessages && NetPeer::GetTimeMs() < deadline)
        {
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
BENCHMARK(BM_ReliableMessagesThroughThePeerLayer)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The same through bare ENet, set up as the layer sets it up.
void BM_ReliableMessagesThroughBareENet(benchmark::State& state)
{
    enet_initialize();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* server = enet_host_create(&address, 3, NetPeerProtocol::kChannelCount, 0, 0);
    ENetHost* client = enet_host_create(&address, 2, NetPeerProtocol::kChannelCount, 0, 0);
    if (server == nullptr || client == nullptr)
    {
        state.SkipWithError("no loopback socket");
        return;
    }
    for (ENetHost* host : {server, client})
    {
        host->maximumPacketSize = NetPeerProtocol::kMaxPacketBytes;
        host->maximumWaitingData = NetPeerProtocol::kMaxWaitingBytes;
    }
    ENetAddress target = server->address;
    ENetPeer* link = enet_host_connect(client, &target, NetPeerProtocol::kChannelCount, 0);
    bool up = false;
    ENetEvent event;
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
    {
        state.SkipWithError("the link did not come up");
        return;
    }
    std::vector<uint8_t> message(kMessageBytes, 0x42);
    message[0] = 150;
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
            enet_peer_send(link, 0, enet_packet_create(message.data(), kMessageBytes, ENET_PACKET_FLAG_RELIABLE));
        int received = 0;
        const uint64_t deadline = NetPeer::GetTimeMs() + 30000;
        while (received < kMessages && NetPeer::GetTimeMs() < deadline)
        {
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
                    enet_packet_destroy(event.packet);
                }
            }
        }
        if (received < kMessages)
            state.SkipWithError("messages were lost");
    }
    enet_host_destroy(client);
    enet_host_destroy(server);
}
BENCHMARK(BM_ReliableMessagesThroughBareENet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
} // namespace

int main(int argc, char** argv)
{
    // Repetitions of each pair alternate, so that neither side gets the machine's quieter moments.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(interleave.data());
    return TestSupport::RunBenchmarksWithRatios(
        static_cast<int>(arguments.size()), arguments.data(),
        {{"delta write of 1,000 unchanged floats / plain (target <= 1.5)", "BM_DeltaWriteOfUnchangedFloats/repeats:5", "BM_PlainWriteOfFloats/repeats:5"},
         {"10,000 reliable 100-byte messages, peer layer / bare ENet (target <= 1.2)", "BM_ReliableMessagesThroughThePeerLayer/iterations:3/repeats:5",
          "BM_ReliableMessagesThroughBareENet/iterations:3/repeats:5"}});
}
