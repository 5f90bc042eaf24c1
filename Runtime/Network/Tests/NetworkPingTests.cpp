// Pings over a socket seam (this machine refuses unprivileged ICMP sockets),
// the echo request and its checksum, the manager's queue on the ping thread,
// and the interface addresses from a given list.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

using TestSupport::LogCapture;

namespace
{
// What the fake socket does at each step.
struct PingFakeScript
{
    // Left at these defaults, a script describes a ping that gets its reply at once; a case then
    // changes just the one field it is about.
    bool open = true;
    bool setTimeout = true;
    bool connect = true;
    // The whole echo request is 64 bytes, so a smaller result such as 10 stands for a send that
    // went out only in part and must end the ping.
    long sendResult = 64;
    // Above 0 is a reply, 0 an empty one, and below 0 a failed receive, for which the fake also
    // sets errno.
    long receiveResult = 64;
    int receiveDelayMs = 0;
};

// Atomic because the queue test opens and closes sockets on the ping thread while the test thread
// reads the counters.
std::atomic<int> s_PingFakeOpen{0};
// The highest value s_PingFakeOpen has reached. It stays up after sockets close, so an overlap
// between two polls of the test still shows.
std::atomic<int> s_PingFakeMostOpen{0};
std::atomic<int> s_PingFakeTimeout{0};
// Read by PingFakeMake only, and not locked: set it before a ping is queued, not while one may be
// starting.
PingFakeScript s_PingFakeScript;
std::vector<uint8_t> s_PingFakeSent;

class PingFakeSocket : public PingSocket
{
public:
    // The script is copied, so a later change to s_PingFakeScript does not alter a socket that
    // already exists.
    explicit PingFakeSocket(const PingFakeScript& script) : m_Script(script) {}
    bool Open() override
    {
        if (!m_Script.open)
        {
            // A refused open returns before the counter moves, and m_Opened stays false, so Close
            // does not lower the count for it.
            errno = EACCES;
            return false;
        }
        const int now = ++s_PingFakeOpen;
        int most = s_PingFakeMostOpen.load();
        // A failed exchange reloads most, so the loop ends once this count is stored or a higher
        // one is already there. With now at 2 and most at 1 it stores 2; if another thread stored
        // 3 meanwhile, it stops.
        while (now > most && !s_PingFakeMostOpen.compare_exchange_weak(most, now))
        {
        }
        m_Opened = true;
        return true;
    }
    bool SetReceiveTimeout(int milliseconds) override
    {
        s_PingFakeTimeout = milliseconds;
        return m_Script.setTimeout;
    }
    bool Connect(const char*) override { return m_Script.connect; }
    long Send(const uint8_t* data, size_t length) override
    {
        s_PingFakeSent.assign(data, data + length);
        return m_Script.sendResult;
    }
    long Receive(uint8_t* data, size_t capacity) override
    {
        network_test::NetworkTestSleepMs(m_Script.receiveDelayMs);
        // Clears the full capacity rather than just receiveResult bytes, so the caller reads no
        // uninitialised data.
        if (m_Script.receiveResult > 0)
            std::memset(data, 0, capacity);
        // EAGAIN is what a POSIX receive reports when its time-out runs out.
        if (m_Script.receiveResult < 0)
            errno = EAGAIN;
        return m_Script.receiveResult;
    }
    // May be called more than once: m_Opened lets only the first call after an open lower the
    // count, so an explicit Close followed by the destructor counts once.
    bool Close() override
    {
        if (m_Opened)
            --s_PingFakeOpen;
        m_Opened = false;
        return true;
    }
    ~PingFakeSocket() override { Close(); }

private:
    PingFakeScript m_Script;
    bool m_Opened = false;
};

// Makes a new heap socket for each call, with the script as it stands at that moment; no pointer
// to it is kept here.
PingSocket* PingFakeMake()
{
    return new PingFakeSocket(s_PingFakeScript);
}

// A list of interfaces for GetIPs.
std::vector<NetworkInterfaceEntry> s_PingInterfaces;
bool s_PingInterfacesFail = false;
bool PingFakeInterfaces(NetworkInterfaceEntry* entries, int capacity, int* count)
{
    if (s_PingInterfacesFail)
        return false;
    *count = 0;
    for (const NetworkInterfaceEntry& entry : s_PingInterfaces)
    {
        // A full array ends the copy but is still a success, so the caller sees a shortened list
        // and not an error.
        if (*count == capacity)
            break;
        entries[(*count)++] = entry;
    }
    return true;
}

// The address is filled in even when up or ipv4 is false, so such an entry can be skipped only
// because of its flag.
NetworkInterfaceEntry PingInterface(const char* name, const char* ip, bool up = true, bool ipv4 = true)
{
    NetworkInterfaceEntry entry;
    entry.name = name;
    entry.hasAddress = true;
    entry.up = up;
    entry.ipv4 = ipv4;
    inet_pton(AF_INET, ip, &entry.address);
    return entry;
}
} // namespace

TEST(NetworkPing, TheEchoRequestIsSixtyFourBytesWithTheChecksumOnTheWire)
{
    uint8_t packet[kPingEchoBytes];
    BuildPingEchoRequest(packet);
    // Type 8 with code 0 is an ICMP echo request.
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(packet[2], 0x4E);
    EXPECT_EQ(packet[3], 0x56);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(packet[i], 0) << i;
    for (size_t i = 8; i < kPingEchoBytes; ++i)
        EXPECT_EQ(packet[i], 'X') << i;
    // A correct checksum sums the whole packet to all ones.
    EXPECT_EQ(InternetChecksum(packet, kPingEchoBytes), 0);
    // An odd last byte is added as it is.
    const uint8_t odd[3] = {0x01, 0x02, 0x03};
    uint16_t first;
    // Copying the bytes keeps the host's byte order, so the expected value fits either kind of
    // machine. On a little-endian one first is 0x0201, the sum is 0x0204 and the checksum 0xFDFB.
    std::memcpy(&first, odd, 2);
    const uint32_t sum = static_cast<uint32_t>(first) + 0x03;
    EXPECT_EQ(InternetChecksum(odd, 3), static_cast<uint16_t>(~((sum >> 16) + (sum & 0xFFFF))));
}

TEST(NetworkPing, EachStepOfAPingEndsItAsTheStepRequires)
{
    struct Case
    {
        const char* name;
        PingFakeScript script;
        bool done;
        bool timed; // a time of 0 or more
        const char* printed; // on standard error; null: nothing
    };
    PingFakeScript noSocket;
    noSocket.open = false;
    PingFakeScript noTimeout;
    noTimeout.setTimeout = false;
    PingFakeScript noConnect;
    noConnect.connect = false;
    PingFakeScript shortSend;
    shortSend.sendResult = 10;
    PingFakeScript timedOut;
    timedOut.receiveResult = -1;
    PingFakeScript empty;
    empty.receiveResult = 0;
    PingFakeScript answered;
    answered.receiveDelayMs = 5;
    // Done and timed are separate results: a receive time-out finishes the record yet leaves its
    // time at -1, while an empty reply or an earlier failure leaves it not done.
    const Case cases[] = {
        {"no socket", noSocket, false, false, "Ping: Error creating socket"},
        {"no time-out", noTimeout, false, false, "Ping: Error setting socket options"},
        {"no connect", noConnect, false, false, "Ping: Error during connect"},
        {"short send", shortSend, false, false, "Ping: Error sending ICMP packet"},
        {"receive time-out", timedOut, true, false, "Ping: Error receiving ICMP packet response. Possibly a timeout."},
        {"empty reply", empty, false, false, nullptr},
        {"reply", answered, true, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PingTime* record = PingTime::Create("127.0.0.1");
        // This reference keeps the record readable for the checks after RunPing, until the Release
        // at the end of the pass.
        record->Retain();
        PingFakeSocket socket(c.script);
        LogCapture log;
        testing::internal::CaptureStderr();
        RunPing(record, &socket);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(record->IsDone(), c.done);
        if (c.timed)
            EXPECT_GE(record->GetTime(), 0);
        else
            EXPECT_EQ(record->GetTime(), -1);
        if (c.printed != nullptr)
            EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        else
            EXPECT_EQ(printed, "");
        EXPECT_EQ(log.ConsoleContains("Ping: Nothing to receive"), std::string(c.name) == "empty reply");
        EXPECT_EQ(log.Errors().size(), 0u);
        record->Release();
    }
    // Both statics hold what the latest socket to reach that step left, here the one of the
    // "reply" case, which went through every step.
    EXPECT_EQ(s_PingFakeTimeout.load(), kPingReceiveTimeoutMs);
    EXPECT_EQ(s_PingFakeSent.size(), kPingEchoBytes);
}

TEST(NetworkPing, AnEmptyAddressIsLoggedAndLeavesTheRecordNotDone)
{
    PingTime* record = PingTime::Create("");
    record->Retain();
    LogCapture log;
    // The default script succeeds at each step, so the outcome below cannot come from the socket.
    PingFakeSocket socket(PingFakeScript{});
    RunPing(record, &socket);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"No IP present in PingTime structure."});
    EXPECT_FALSE(record->IsDone());
    EXPECT_EQ(record->GetTime(), -1);
    record->Release();
}

TEST(NetworkPing, AnICMPSocketPingsTheLoopbackWhenTheSystemAllowsOne)
{
    IcmpPingSocket probe;
    if (!probe.Open())
        GTEST_SKIP() << "this system refuses unprivileged ICMP sockets (ping_group_range)";
    // The probe only finds out whether opening is allowed; RunPing is given no socket and has to
    // get its own.
    probe.Close();
    PingTime* record = PingTime::Create("127.0.0.1");
    record->Retain();
    RunPing(record);
    EXPECT_TRUE(record->IsDone());
    EXPECT_GE(record->GetTime(), 0);
    record->Release();
}

TEST_F(NetworkManagersTest, QueuedPingsRunOneAtATimeOnThePingThread)
{
    NetworkManager& manager = AddManager("manager");
    s_PingFakeScript = PingFakeScript();
    // The delay keeps the first ping running across the second Pump, and gives each reply a time
    // that can be checked.
    s_PingFakeScript.receiveDelayMs = 30;
    s_PingFakeMostOpen = 0;
    SetPingSocketFactory(&PingFakeMake);
    std::vector<PingTime*> records;
    for (int i = 0; i < 3; ++i)
        records.push_back(manager.QueuePing("127.0.0.1"));
    EXPECT_EQ(manager.GetQueuedPingCount(), 3u);
    Pump(manager);
    EXPECT_EQ(manager.GetQueuedPingCount(), 2u) << "one a frame, while none runs";
    Pump(manager);
    EXPECT_EQ(manager.GetQueuedPingCount(), 2u) << "the first still runs";
    // Pings run one after another in queue order, so once the last is done the earlier two are as
    // well.
    ASSERT_TRUE(PumpUntil([&] { return records[2]->IsDone(); }, {&manager}, 5000));
    EXPECT_EQ(s_PingFakeMostOpen.load(), 1) << "never two sockets at once";
    for (PingTime* record : records)
    {
        EXPECT_TRUE(record->IsDone());
        // Five milliseconds below the scripted 30, as room for timer rounding.
        EXPECT_GE(record->GetTime(), 25);
        record->Release();
    }
    // A quit joins the thread; records still queued are released with the manager.
    manager.QueuePing("127.0.0.1")->Release();
    // The test drops its references at once, so from here the records live on the manager's side
    // alone.
    manager.QueuePing("127.0.0.1")->Release();
    // Starts one of the two pings, so the quit comes with one handed to the thread and one still
    // queued.
    Pump(manager);
    manager.NetworkOnApplicationQuit();
    EXPECT_FALSE(manager.IsPingThreadRunning());
    // The factory is global to the process; left in place, it would give fake sockets to later
    // tests.
    SetPingSocketFactory(nullptr);
}

TEST(NetworkInterfaceAddresses, TheLoopbackIsSkippedAndTheListStopsAtTen)
{
    SetInterfaceListFunction(&PingFakeInterfaces);
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressBytes];
    // Only the loopback: no address counted; its text may stay in slot 0.
    s_PingInterfaces = {PingInterface("lo", "127.0.0.1")};
    EXPECT_EQ(GetIPs(addresses), 0);
    // Loopback first, interfaces down, without an address or not IPv4 skipped.
    NetworkInterfaceEntry noAddress;
    noAddress.name = "none";
    s_PingInterfaces = {PingInterface("lo", "127.0.0.1"), PingInterface("down", "10.0.0.9", false), noAddress,
                        PingInterface("v6", "10.0.0.8", true, false), PingInterface("eth0", "192.168.1.5")};
    ASSERT_EQ(GetIPs(addresses), 1);
    EXPECT_STREQ(addresses[0], "192.168.1.5");
    // The slot after the last address holds an empty text.
    EXPECT_EQ(addresses[1][0], '\0');
    // Twelve interfaces up: the first ten.
    s_PingInterfaces.clear();
    for (int i = 0; i < 12; ++i)
        s_PingInterfaces.push_back(PingInterface("eth", ("10.1.0." + std::to_string(i + 1)).c_str()));
    s_PingInterfaces.insert(s_PingInterfaces.begin() + 3, PingInterface("lo", "127.0.0.1"));
    ASSERT_EQ(GetIPs(addresses), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(std::string(addresses[i]), "10.1.0." + std::to_string(i + 1));
    // A list that cannot be read gives none.
    s_PingInterfacesFail = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetIPs(addresses), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error getting interface addresses"), std::string::npos);
    // The flag and the list function outlive the test, so both are put back for whichever test
    // runs next.
    s_PingInterfacesFail = false;
    SetInterfaceListFunction(nullptr);
}
