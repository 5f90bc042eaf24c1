#pragma once
#include <cstdint>

// The wire format of the peer layer, version 1: everything ENet itself leaves
// open. Every ENet packet starts with one frame byte (0xE0-0xE7); what follows
// it depends on the frame. Integers are in network byte order.
//
//   0xE0 user      the message bytes as the application sent them
//   0xE1 rpc       an RPC packet (kNetIdRpc and the layout below)
//   0xE2 challenge server to connecting client: uint8 protocol version,
//                  kNonceBytes of server nonce, uint64 server GUID
//   0xE3 response  client to server: kDigestBytes of HMAC-SHA-256, keyed with
//                  the password, over the nonce and then the client GUID as
//                  uint64; then the uint64 client GUID
//   0xE4 accepted  server to client: the client's IPv4 address (4 bytes as
//                  the server sees it, network order) and uint16 port
//   0xE5-0xE7      reserved; dropped as malformed
//
// A user message whose id (its first byte, or the byte after a timestamp
// prefix: 27 and a uint64) is that of a notice, 14-26 or 28, is dropped as
// malformed: the layer makes those itself (a link accepted, refused, closed
// or lost; a pong) or keeps them for such, and a peer sending one would pass
// for the layer.
//
// RPC packet: uint8 kNetIdRpc; uint8 flags (bit 0: a timestamp follows);
// [uint64 timestamp in ms]; uint8 name length (1-255) and the name bytes;
// uint32 parameter bit count; the parameter bits, whole bytes.
//
// Connecting: ENet's connect carries kProtocolConnectData; ENet disconnects
// carry a kDisconnectReason. A password never crosses the wire: only the
// digest of the server's fresh nonce does. Nothing else is authenticated or
// encrypted: messages travel as sent.
//
// Unconnected ping and pong: raw UDP datagrams beside ENet's, taken off the
// socket before ENet parses them: kOfflineMagic, uint8 kind (1 ping, 2 pong),
// uint64 time of the ping; a pong adds the uint64 GUID of the answering peer.
namespace NetPeerProtocol
{
enum : uint8_t
{
    kProtocolVersion = 1,
    kFrameUser = 0xE0,
    kFrameRpc = 0xE1,
    kFrameChallenge = 0xE2,
    kFrameResponse = 0xE3,
    kFrameAccepted = 0xE4,
    kFrameFirst = 0xE0,
    kFrameLast = 0xE7,
};

// The ids of notices (see above); kNetIdPong is one too.
constexpr uint8_t kFirstNoticeId = 14;
constexpr uint8_t kLastNoticeId = 26;
// A timestamp prefix: its id and the uint64 time.
constexpr uint32_t kTimestampPrefixBytes = 1 + 8;

constexpr uint32_t kProtocolConnectData = 0x4F524E00u | kProtocolVersion;
constexpr uint32_t kNonceBytes = 32;
constexpr uint32_t kDigestBytes = 32;
constexpr uint32_t kChallengeBytes = 1 + 1 + kNonceBytes + 8;
constexpr uint32_t kResponseBytes = 1 + kDigestBytes + 8;
constexpr uint32_t kAcceptedBytes = 1 + 4 + 2;

// ENet's own limit is 32 MB a packet: a peer could make the other side buffer
// that much for one message. No message of the engine comes near 1 MB. ENet
// refuses the fragments of a larger packet, so it is never delivered, and the
// channel of a sender that insists stalls until its link times out.
constexpr uint32_t kMaxPacketBytes = 1024 * 1024;
// What one peer may have waiting for reassembly or delivery at once.
constexpr uint32_t kMaxWaitingBytes = 4 * 1024 * 1024;

enum DisconnectReason : uint32_t
{
    kReasonNone = 0, // ENet's own time-out
    kReasonNotice = 1,
    kReasonFull = 2,
    kReasonInvalidPassword = 3,
    kReasonProtocol = 4,
};

enum ChannelNumber : uint8_t
{
    kChannelReliable0 = 0,
    kChannelReliable1 = 1,
    kChannelUnreliable = 2,
    kChannelCount = 3,
};

constexpr uint8_t kOfflineMagic[7] = {0xFF, 'O', 'R', 'V', 'N', 'P', 0x01};
constexpr uint32_t kOfflinePingBytes = 7 + 1 + 8;
constexpr uint32_t kOfflinePongBytes = kOfflinePingBytes + 8;
enum : uint8_t
{
    kOfflinePing = 1,
    kOfflinePong = 2,
};

// RPC packet limits.
constexpr uint32_t kRpcHeaderBytes = 1 + 1; // id, flags
constexpr uint32_t kMaxRpcNameBytes = 255;

// The plug-ins' messages, version 1 (kPluginProtocolVersion). They travel as
// user messages (frame 0xE0); the first byte is the id.
//
// NAT punch-through (client and facilitator):
//   68 open request  client to facilitator: uint64 GUID of the target
//   70 connect at    facilitator to both ends: uint64 GUID of the other end,
//                    its IPv4 address (4 bytes, network order) and uint16
//                    port as the facilitator sees it, uint8 1 to the end
//                    that asked, 0 to the target
//   69 target not connected, 71 connection to target lost: facilitator to
//                    the end that asked: uint64 GUID of the target
// Each end then sends unconnected pings to the other, kNatPunchAttempts of
// them kNatPunchIntervalMs apart, until a pong comes back from there. The
// client hands its application 74 (uint8 1 at the end that asked, else 0)
// from the other end's address, or 73 with one bit (1 at the end that asked)
// when no pong came. Ids 69-74 that arrive from anywhere but the facilitator
// are dropped while the client is attached.
//
// NAT type (detector and connection tester):
//   107 NAT type request detector to tester: uint8 kPluginProtocolVersion
//   108 NAT type answer  tester to detector: uint8 NAT type 0-4
//
// Lightweight database (client and master server):
//   A text is a uint16 byte count and the bytes. A cell value by column type:
//   0 numeric: a float64 (IEEE 754, network order); 1 text: a text; 2 binary:
//   uint32 byte count and the bytes. Requests 75-77 carry single bits, which
//   shift the fields after them off byte boundaries.
//   75 query       id, then the caller's prefix bytes, table name (text of at
//                  most 32 bytes), 1 bit password flag 0, uint8 column-subset
//                  count 0, uint8 filter count 0, uint8 row-id count 0
//   76 row update  id, prefix, table name, 1 bit password flag 0, uint8
//                  update mode, 1 bit row-id flag [int32 row id], uint8 cell
//                  count, then per cell: column name (text of at most 64
//                  bytes), uint8 column type, the value
//   77 row removal id, table name, 1 bit password flag 0, int32 row id
//   78 query reply id, then a table, all of it whole bytes: uint32 column count; per column its
//                  name (text of at most 64 bytes) and uint8 type; uint32 row
//                  count; per row a uint32 row id and per column a uint8 1
//                  and the value, or a uint8 0 for an empty cell
//   79 unknown table, 80 incorrect password: the id alone
enum : uint8_t
{
    kPluginProtocolVersion = 1,
    kNatOpenRequest = 68,
    kNatTargetNotConnected = 69,
    kNatConnectAt = 70,
    kNatConnectionToTargetLost = 71,
    kNatPunchthroughFailed = 73,
    kNatPunchthroughSucceeded = 74,
    kNatTypeRequest = 107,
    kNatTypeAnswer = 108,
    kDatabaseQuery = 75,
    kDatabaseUpdateRow = 76,
    kDatabaseRemoveRow = 77,
    kDatabaseQueryReply = 78,
    kDatabaseUnknownTable = 79,
    kDatabaseIncorrectPassword = 80,
};
constexpr uint32_t kNatPunchAttempts = 10;
constexpr uint32_t kNatPunchIntervalMs = 100;
constexpr uint32_t kMaxTableNameBytes = 32;
constexpr uint32_t kMaxColumnNameBytes = 64;
} // namespace NetPeerProtocol
