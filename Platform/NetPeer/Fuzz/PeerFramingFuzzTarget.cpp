// Fuzz entry over the layer's RPC framing: the input is an RPC packet as a
// peer delivers it. The dispatcher must refuse what does not hold together
// with a text, and a packet it runs must be the one the layer would build
// from what the call received.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Platform/NetPeer/BitStream.h"
#include "Platform/NetPeer/NetPeer.h"

namespace
{
const uint8_t* s_PeerFramingInput = nullptr;
size_t s_PeerFramingSize = 0;

void PeerFramingCheck(bool holds)
{
    if (!holds)
        std::abort();
}

void PeerFramingCall(RpcParameters* parameters)
{
    // Rebuild the packet from what the call got: it must be the input.
    BitStream bits;
    if (parameters->numberOfBitsOfData > 0)
        bits.WriteBits(parameters->input, parameters->numberOfBitsOfData, true);
    BitStream packet;
    const uint64_t timestamp = parameters->timestamp;
    PeerFramingCheck(NetPeer::BuildRpcPacket(packet, parameters->name, &bits, parameters->hasTimestamp ? &timestamp : nullptr));
    PeerFramingCheck(packet.GetNumberOfBytesUsed() == s_PeerFramingSize);
    // The last byte's unused bits are the sender's: compare the rest.
    const size_t whole = s_PeerFramingSize - ((parameters->numberOfBitsOfData & 7) != 0 ? 1 : 0);
    PeerFramingCheck(std::memcmp(packet.GetData(), s_PeerFramingInput, whole) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NetPeer* peer = [] {
        NetPeer* made = new NetPeer;
        for (const char* name : {"A", "__RPCNetworkInstantiate", "__RPCRequestViewIDBatch", "__RPCReceiveViewIDBatch"})
            made->RegisterRpc(name, &PeerFramingCall);
        return made;
    }();
    s_PeerFramingInput = data;
    s_PeerFramingSize = size;
    const SystemAddress sender = SystemAddress::FromText("127.0.0.1", 4000);
    const char* error = peer->HandleRpcPacket(data, static_cast<uint32_t>(size), sender);
    PeerFramingCheck(error == nullptr || std::strlen(error) > 0);

    // The same bytes behind the relay prefix, as a server gets them from the
    // proxy: the relay address, then the packet.
    BitStream relayed(data, static_cast<uint32_t>(size), false);
    SystemAddress from;
    if (ReadRelayAddress(relayed, from))
    {
        s_PeerFramingInput = data + 6;
        s_PeerFramingSize = size - 6;
        peer->HandleRpcPacket(data + 6, static_cast<uint32_t>(size - 6), from);
    }
    return 0;
}
