// The master-server interface against the stand-in master server on
// 127.0.0.1: registrations and their updates, host-list queries and their
// replies, redirects and messages. The 2 s, 10 s and 20 s waits run on a
// virtual clock.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <memory>
#include <string>
#include <vector>
#include "Platform/NetPeer/TestSupport/NetStandInServers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

using TestSupport::LogCapture;

namespace
{
// Seconds as the interface reads them through the environment. The value moves only when a test
// adds to it, while the pump deadlines run on the real clock of NetPeer, so a test can step over a
// 10 s wait without sleeping.
double s_MasterTestClock = 0.0;
double MasterTestClockNow()
{
    return s_MasterTestClock;
}

// One interface besides the loopback, whatever the machine has.
bool MasterTestInterfaces(NetworkInterfaceEntry* entries, int capacity, int* count)
{
    *count = 0;
    // With room for fewer than two entries the list is reported empty, and still as a success.
    if (capacity < 2)
        return true;
    entries[0] = NetworkInterfaceEntry();
    entries[0].name = "lo";
    entries[0].hasAddress = entries[0].up = entries[0].ipv4 = true;
    entries[0].address = htonl(0x7F000001u);
    // The copy takes over the flags, so the two entries differ only in name and address.
    entries[1] = entries[0];
    entries[1].name = "eth0";
    entries[1].address = htonl(0x0A000005u);
    *count = 2;
    return true;
}

using Row = net_stand_in::StandInMasterServer::Row;

class MasterServerTest : public NetworkManagersTest
{
protected:
    void SetUp() override
    {
        NetworkManagersTest::SetUp();
        // The variable outlives the fixture and tests move it forward, so every test starts again
        // from 100.
        s_MasterTestClock = 100.0;
        NetworkEnvironment environment;
        environment.realtimeSinceStart = &MasterTestClockNow;
        SetNetworkEnvironment(environment);
        SetInterfaceListFunction(&MasterTestInterfaces);
    }
    void TearDown() override
    {
        // The pumps hold references to the masters, managers and interfaces, so they are dropped
        // before anything they refer to.
        m_ExtraPumps.clear();
        // Takes the fake interface list away again, so that it does not reach later tests.
        SetInterfaceListFunction(nullptr);
        NetworkManagersTest::TearDown();
        // The masters go last, so they still exist while the base class shuts down the managers'
        // peers that are linked to them.
        m_Masters.clear();
    }
    net_stand_in::StandInMasterServer& AddMaster()
    {
        // Held by pointer, so the reference that is returned and captured by the pump stays valid
        // when the vector grows.
        m_Masters.emplace_back(new net_stand_in::StandInMasterServer);
        net_stand_in::StandInMasterServer& master = *m_Masters.back();
        EXPECT_TRUE(master.Start());
        m_ExtraPumps.push_back([&master] { master.Pump(); });
        return master;
    }
    // A manager and its interface, pumped together with the manager current.
    MasterServerInterface& AddInterface(NetworkManager& manager, const SystemAddress& master)
    {
        MasterServerInterface& face = Make<MasterServerInterface>();
        face.SetMasterServerAddress(master);
        m_Interfaces.push_back({&manager, &face});
        // Adds the interface's own update to the pump round. The manager's update is not part of
        // it: PumpAllUntil runs that one separately, after all the extra pumps.
        m_ExtraPumps.push_back([this, &manager, &face] { AsInterface(manager, face, [&] { face.NetworkUpdate(); }); });
        return face;
    }
    // Puts the interface in slot 14 and, through AsCurrent, its manager in slot 13 while the body
    // runs. Both slots then get back what they held before, so calls can nest. Probe records made
    // inside the body carry this manager's label.
    void AsInterface(NetworkManager& manager, MasterServerInterface& face, const std::function<void()>& body)
    {
        Object* previous = ManagerSlotAt(kMasterServerInterfaceSlot);
        SetManagerInContext(kMasterServerInterfaceSlot, &face);
        AsCurrent(manager, body);
        SetManagerInContext(kMasterServerInterfaceSlot, previous);
    }
    // Pumps managers with their own interface in slot 14.
    bool PumpAllUntil(const std::function<bool()>& done, uint64_t limitMs = 3000)
    {
        // Real time, not the virtual clock: pumping never moves the latter, so a timed wait of the
        // interface does not run out here by itself.
        const uint64_t deadline = NetPeer::GetTimeMs() + limitMs;
        while (NetPeer::GetTimeMs() < deadline)
        {
            for (const std::function<void()>& extra : m_ExtraPumps)
                extra();
            // Only managers that were given an interface are pumped. A client made by JoinClient
            // alone gets no turn here, and its link has to last on its timeouts.
            for (const auto& pair : m_Interfaces)
                AsInterface(*pair.first, *pair.second, [&] { pair.first->NetworkUpdate(); });
            if (done())
                return true;
            network_test::NetworkTestSleepMs(1);
        }
        // Asked once more after the deadline, so a limit of 0 still gets one check.
        return done();
    }
    void PumpAllFor(uint64_t ms)
    {
        // A condition that never holds makes the wait last its full time; the false it returns
        // means nothing here.
        PumpAllUntil([] { return false; }, ms);
    }
    // A server registered as `name`, its row id taken.
    MasterServerInterface& RegisteredServer(net_stand_in::StandInMasterServer& master, NetworkManager& server, const std::string& name)
    {
        MasterServerInterface& face = AddInterface(server, master.Address());
        // This only starts the registration. The link, the row and the identifier in the reply all
        // need pump rounds, and the identifier stays -1 until the reply is taken.
        AsInterface(server, face, [&] { face.RegisterHost("orvel-test", name, "a comment"); });
        EXPECT_TRUE(PumpAllUntil([&] { return face.GetRowIdentifier() != -1; })) << "no row id";
        return face;
    }
    // A packet from `from` as the pump hands it to the interface.
    void Deliver(NetworkManager& manager, MasterServerInterface& face, const SystemAddress& from, std::vector<uint8_t> bytes)
    {
        NetPacket packet;
        packet.systemAddress = from;
        // The packet points into the by-value parameter, which lives until the handler has
        // returned. The first byte is the message id.
        packet.data = bytes.data();
        packet.length = static_cast<uint32_t>(bytes.size());
        AsInterface(manager, face, [&] { face.HandleMasterServerPacket(packet); });
    }
    // Reads a number cell of the last row the master took; text and address cells keep their
    // content in bytes instead. at() throws if that row has no such cell.
    static double Cell(const net_stand_in::StandInMasterServer& master, int index) { return master.lastCells.at(index).value.number; }

    std::vector<std::unique_ptr<net_stand_in::StandInMasterServer>> m_Masters;
    // In the order they were added, which is the order PumpAllUntil updates the managers in. The
    // pointers own nothing.
    std::vector<std::pair<NetworkManager*, MasterServerInterface*>> m_Interfaces;
};

// A reply of `rows` as the master server would send it, id included.
std::vector<uint8_t> MasterTestReply(const std::vector<NetTableRow>& rows)
{
    BitStream stream;
    // The message id comes before the table, as the interface gets the packet whole.
    stream.Write(static_cast<uint8_t>(78));
    WriteNetTable(stream, net_stand_in::StandInMasterServer::ReplyColumns(), rows);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

NetTableRow MasterTestRow(const std::string& name, double port, const std::string& addresses)
{
    Row row;
    row.id = 1;
    row.owner = SystemAddress::FromText("10.0.0.5", 4000);
    row.guidText = "77";
    row.cells.resize(8);
    row.cells[0].value.number = 1;
    row.cells[1].value.bytes = name;
    row.cells[2].value.number = 2;
    row.cells[3].value.number = 9;
    row.cells[4].value.number = 1;
    row.cells[5].value.bytes = addresses;
    row.cells[6].value.number = port;
    row.cells[7].value.bytes = "hello";
    return net_stand_in::StandInMasterServer::ReplyRow(row);
}

std::string MasterTestSlots(std::initializer_list<const char*> texts)
{
    std::string cell;
    for (const char* text : texts)
    {
        char slot[16] = {};
        // At most 15 characters are copied, so the last byte keeps the zero from the initialiser
        // and the slot is always terminated.
        std::strncpy(slot, text, 15);
        // The length is given because an append of plain text would stop at the first zero and
        // lose the padding.
        cell.append(slot, 16);
    }
    return cell;
}
} // namespace

// Follows one registration through its whole life: the link, the first row, the identifier in the
// reply, a repeat that comes too early, one that comes late enough, and the removal.
TEST_F(MasterServerTest, AServerRegistersItsRowAndSendsItOnceWithinTwoSeconds)
{
    net_stand_in::StandInMasterServer& master = AddMaster();
    NetworkManager& server = StartServer("server", 8, nullptr, 2);
    // Capturing starts before the registration, so the line about connecting to the master server
    // is counted too.
    LogCapture log;
    MasterServerInterface& face = RegisteredServer(master, server, "Hero's game");
    EXPECT_EQ(MessagesOf("server"), std::vector<std::string>{"OnMasterServerEvent 3"});
    EXPECT_EQ(master.updates, 1);
    EXPECT_EQ(master.lastVersion, (std::vector<uint8_t>{2, 0, 0}));
    // The master has given no identifier yet, so the first row goes without one.
    EXPECT_FALSE(master.lastHadRowID);
    ASSERT_EQ(master.lastCells.size(), 8u);
    const char* names[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
    // Matches how the cells are read below: 0 for a number, 1 for text, 2 for raw bytes.
    const uint8_t types[] = {0, 1, 0, 0, 0, 2, 0, 1};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(master.lastCells[i].columnName, names[i]);
        EXPECT_EQ(master.lastCells[i].columnType, types[i]);
    }
    EXPECT_EQ(Cell(master, 0), 0.0);
    EXPECT_EQ(master.lastCells[1].value.bytes, "Hero's game");
    // Nobody has joined, but the host counts itself as a player: 0 + 1 connected, and 8 + 1 as the
    // limit.
    EXPECT_EQ(Cell(master, 2), 1.0);
    EXPECT_EQ(Cell(master, 3), 9.0);
    EXPECT_EQ(Cell(master, 4), 0.0);
    // The loopback entry is left out, so the cell holds a single slot.
    EXPECT_EQ(master.lastCells[5].value.bytes, MasterTestSlots({"10.0.0.5"}));
    EXPECT_EQ(Cell(master, 6), server.GetPort());
    EXPECT_EQ(master.lastCells[7].value.bytes, "a comment");
    EXPECT_TRUE(face.IsRegistered());
    EXPECT_EQ(log.CountMessage("Attempting to connect to master server at " + master.Address().ToString(false) + ":" +
                               std::to_string(master.Port())),
              1u);
    EXPECT_EQ(log.CountMessage("Sent host registration to master server, registering a non-NAT assisted game as\n \"Hero's game\", 1, 9, not "
                               "password protected, \"a comment\""),
              1u);
    EXPECT_EQ(log.CountMessage("Received identifier " + std::to_string(face.GetRowIdentifier()) + " from master server"), 1u);

    // Again within 2 s: nothing is sent; after them it is.
    s_MasterTestClock += 1.5;
    // The clock reads 101.5 and the row went out at 100, so the repeat comes too early.
    AsInterface(server, face, [&] { face.RegisterHost("orvel-test", "Hero's game", "a comment"); });
    PumpAllFor(100);
    EXPECT_EQ(master.updates, 1);
    s_MasterTestClock += 1.0;
    // Now at 102.5, which is 2.5 s after the row that was sent but only 1 s after the ignored
    // repeat. The wait therefore counts from the last sending, and an ignored call does not start
    // it again.
    AsInterface(server, face, [&] { face.RegisterHost("orvel-test", "Hero's game", "a comment"); });
    ASSERT_TRUE(PumpAllUntil([&] { return master.updates == 2; }));

    // Unregistering removes the row.
    AsInterface(server, face, [&] { face.UnregisterHost(); });
    ASSERT_TRUE(PumpAllUntil([&] { return master.removals == 1; }));
    EXPECT_TRUE(master.tables["orvel-test"].empty());
    // The interface forgets its identifier as well, so a later registration counts as new.
    EXPECT_EQ(face.GetRowIdentifier(), -1);
    EXPECT_FALSE(face.IsRegistered());
}

// Each refusal is made locally: the error is logged, the scripts get the event, and nothing is
// sent to the master server.
TEST_F(MasterServerTest, ARegistrationThatCannotBeMadeIsRefusedWithItsEvent)
{
    net_stand_in::StandInMasterServer& master = AddMaster();
    struct Case
    {
        const char* gameType;
        const char* gameName;
        // Whether the manager is started as a server before it registers.
        bool running;
        const char* error;
        // The argument expected with OnMasterServerEvent, a different one for each refusal.
        int event;
    };
    const Case cases[] = {
        {"", "name", true, "Empty game type given during host registration, aborting", 0},
        {"type", "", true, "Empty game name given during host registration, aborting", 1},
        {"type", "name", false, "It's not possible to register a host until it is running.", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Managers and interfaces of earlier cases stay in the pump lists and share the label
        // "server", so the records are emptied to leave only this case's event.
        network_test::ProbeRecords().clear();
        NetworkManager& manager = c.running ? StartServer("server") : AddManager("server");
        MasterServerInterface& face = AddInterface(manager, master.Address());
        LogCapture log;
        AsInterface(manager, face, [&] { face.RegisterHost(c.gameType, c.gameName, ""); });
        PumpAllFor(50);
        // The whole list is compared, so a second error for the same refusal would fail as well.
        EXPECT_EQ(log.Errors(), std::vector<std::string>{c.error});
        EXPECT_EQ(MessagesOf("server"), std::vector<std::string>{"OnMasterServerEvent " + std::to_string(c.event)});
        EXPECT_FALSE(face.IsRegistered());
    }
    EXPECT_EQ(master.updates, 0);
    // No address and no host name to resolve it from.
    NetworkManager& server = StartServer("unresolved");
    MasterServerInterface& face = AddInterface(server, SystemAddress());
    // Replaces the address AddInterface has set with one whose binary address is 0, the value that
    // stands for an address not yet resolved. The port alone does not make it usable.
    face.SetMasterServerAddress([] {
        SystemAddress none;
        none.binaryAddress = 0;
        none.port = kDefaultMasterServerPort;
        return none;
    }());
    LogCapture log;
    AsInterface(server, face, [&] { face.RegisterHost("type", "name", ""); });
    // Checked with no pump round in between: the refusal happens inside RegisterHost itself.
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cannot resolve master server address, you must be connected to the internet before using "
                                                     "it or set the address to something accessible to you."});
}

TEST_F(MasterServerTest, TheRowCountsTheHostUnlessDedicatedAndUpdatesPeriodically)
{
    net_stand_in::StandInMasterServer& master = AddMaster();
    NetworkManager& server = StartServer("server", 8);
    // These clients have no interface, so the PumpAll rounds below do not service them. They still
    // count as connected because their timeouts outlast those short waits.
    for (const char* label : {"a", "b", "c"})
        JoinClient(server, label);
    ASSERT_EQ(server.GetConnectionCount(), 3);
    MasterServerInterface& face = RegisteredServer(master, server, "Three of eight");
    // Three clients and the host make 4, and 8 connections and the host make 9.
    EXPECT_EQ(Cell(master, 2), 4.0);
    EXPECT_EQ(Cell(master, 3), 9.0);

    // Dedicated, after the update interval: 3 and 8, with the row id.
    face.SetDedicatedServer(true);
    // The dedicated flag changes the row to 3 of 8 but does not send it. At 105 only half of the
    // 10 s interval has passed; at 111, below, it is over.
    s_MasterTestClock += 5.0;
    PumpAllFor(50);
    EXPECT_EQ(master.updates, 1) << "not before the 10 s";
    s_MasterTestClock += 6.0;
    ASSERT_TRUE(PumpAllUntil([&] { return master.updates == 2; }));
    EXPECT_EQ(Cell(master, 2), 3.0);
    EXPECT_EQ(Cell(master, 3), 8.0);
    EXPECT_TRUE(master.lastHadRowID);
    // The identifier given at registration goes along, so the update names the row it belongs to.
    EXPECT_EQ(master.lastRowID, face.GetRowIdentifier());
    // An unchanged row is not sent again.
    s_MasterTestClock += 11.0;
    // At 122 the interval is over again, but the row equals the one last sent.
    PumpAllFor(100);
    EXPECT_EQ(master.updates, 2);
}

// Registering under such a name works; it is only the periodic update that leaves the row alone.
TEST_F(MasterServerTest, AOneCharacterGameNameIsNeverUpdatedPeriodically)
{
    net_stand_in::StandInMasterServer& master = AddMaster();
    NetworkManager& server = StartServer("server", 8);
    MasterServerInterface& face = RegisteredServer(master, server, "x");
    face.SetDedicatedServer(true); // the row changes
    // Each round passes the 10 s interval, and the dedicated flag has changed the counts from 1 of
    // 9 to 0 of 8. An update would be due, so the name alone holds it back.
    for (int i = 0; i < 3; ++i)
    {
        s_MasterTestClock += 11.0;
        PumpAllFor(30);
    }
    EXPECT_EQ(master.updates, 1);
    EXPECT_TRUE(face.IsRegistered());
}

// The query runs over a peer of the interface's own, so the client manager needs no connection to
// a game. The test follows that peer from the first query through its reuse to its closing after
// 20 s without a query.
TEST_F(MasterServerTest, AClientsQueryListsTheRegisteredHostsAndItsPeerGoesWhenIdle)
{
    net_stand_in::StandInMasterServer& master = AddMaster();
    // The password serves two checks: the row must be marked as protected, and the text must not
    // turn up in any log line captured below.
    NetworkManager& server = StartServer("server", 8, "secret");
    RegisteredServer(master, server, "Listed");
    NetworkManager& client = AddManager("client", 1);
    MasterServerInterface& face = AddInterface(client, master.Address());
    LogCapture log;
    AsInterface(client, face, [&] { face.QueryHostList("orvel-test"); });
    // There is no link to the master server yet, so the query waits for one.
    EXPECT_TRUE(face.IsQueryPending());
    ASSERT_TRUE(PumpAllUntil([&] { return CountMessages("client", "OnMasterServerEvent 4") == 1; }));
    ASSERT_EQ(face.GetHostList().size(), 1u);
    const HostData& host = face.GetHostList()[0];
    EXPECT_EQ(host.gameType, "orvel-test");
    EXPECT_EQ(host.gameName, "Listed");
    // The host counts itself here too, hence 1 of 9 with nobody joined.
    EXPECT_EQ(host.connectedPlayers, 1);
    EXPECT_EQ(host.playerLimit, 9);
    EXPECT_EQ(host.IP, std::vector<std::string>{"10.0.0.5"});
    EXPECT_EQ(host.port, server.GetPort());
    EXPECT_TRUE(host.passwordProtected);
    EXPECT_EQ(host.comment, "a comment");
    // The guid is not among the eight cells a server registers; the reply carries it in a column
    // of its own.
    EXPECT_EQ(host.guid, server.GetPeer().GetOwnGuid().ToString());
    EXPECT_EQ(host.useNat, 0);
    EXPECT_EQ(log.CountMessage("Incoming host list query response from master server."), 1u);
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;

    // Asked again over the linked peer; then 20 s after the last query the peer goes.
    AsInterface(client, face, [&] { face.QueryHostList("orvel-test"); });
    ASSERT_TRUE(PumpAllUntil([&] { return CountMessages("client", "OnMasterServerEvent 4") == 2; }));
    EXPECT_EQ(master.queries, 2);
    // Both queries were made at 100. At 119 the peer has to be there still, and at 121 it has to
    // be gone.
    s_MasterTestClock += 19.0;
    PumpAllFor(30);
    EXPECT_TRUE(face.GetQueryPeer().IsActive());
    s_MasterTestClock += 2.0;
    PumpAllFor(30);
    EXPECT_FALSE(face.GetQueryPeer().IsActive());

    // An unknown game type.
    log.Clear();
    // The query peer has just been closed, so this query has to bring up a new one before the
    // master server can answer.
    AsInterface(client, face, [&] { face.QueryHostList("no-such-type"); });
    ASSERT_TRUE(PumpAllUntil([&] { return log.HasError("Unkown game type"); }));
    // An empty one is refused.
    AsInterface(client, face, [&] { face.QueryHostList(""); });
    // No pumping is needed: the empty type is refused inside the call.
    EXPECT_TRUE(log.HasError("Empty game type given in QueryHostList(), aborting query."));
}

// No master server runs here. The replies are built by hand and given straight to the handler, so
// each flaw can be placed exactly.
TEST_F(MasterServerTest, MalformedRowsAreSkippedAndEveryReplyEndsWithItsEvent)
{
    NetworkManager& client = AddManager("client");
    MasterServerInterface& face = Make<MasterServerInterface>();
    const SystemAddress from = SystemAddress::FromText("127.0.0.1", 23466);
    face.SetMasterServerAddress(from);
    const std::string one = MasterTestSlots({"10.0.0.1"});
    // Of these five rows, the ones without a port or without addresses are skipped. Forty bytes
    // are two slots and a half: that row stays in the list but loses its addresses.
    std::vector<NetTableRow> rows = {MasterTestRow("first", 4000, one), MasterTestRow("no port", 0, one),
                                     MasterTestRow("no addresses", 4001, ""), MasterTestRow("forty bytes", 4002, std::string(40, 'A')),
                                     MasterTestRow("two addresses", 4003, MasterTestSlots({"10.0.0.2", "10.0.0.3", ""}))};
    // A missing cell here does not cost the row its place: "first" is still listed below.
    rows[0].present[2] = false; // an empty cell of the reply's own columns
    NetTableRow noGuid = MasterTestRow("no guid", 4004, one);
    // The guid is required, so this row is skipped; the missing comment in the next one is just
    // read as empty text.
    noGuid.present[12] = false;
    rows.push_back(noGuid);
    NetTableRow noComment = MasterTestRow("no comment", 4005, one);
    noComment.present[11] = false;
    rows.push_back(noComment);
    const std::vector<uint8_t> reply = MasterTestReply(rows);
    LogCapture log;
    const auto deliver = [&](std::vector<uint8_t> bytes) { Deliver(client, face, from, std::move(bytes)); };
    deliver(reply);
    // The errors come in row order: no port, no addresses, the 40 bytes, no guid. Three of the
    // seven rows are skipped, which leaves four in the list.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Received malformed data in the host list from the master server\n",
                                                      "Received malformed data in the host list from the master server\n",
                                                      "Malformed data inside IP information packet. Size was 40.000000",
                                                      "Received malformed data in the host list from the master server\n"}));
    ASSERT_EQ(face.GetHostList().size(), 4u);
    EXPECT_EQ(face.GetHostList()[0].gameName, "first");
    EXPECT_EQ(face.GetHostList()[0].IP, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(face.GetHostList()[1].gameName, "forty bytes");
    EXPECT_TRUE(face.GetHostList()[1].IP.empty());
    EXPECT_EQ(face.GetHostList()[2].IP, (std::vector<std::string>{"10.0.0.2", "10.0.0.3"})) << "up to the first empty slot";
    EXPECT_EQ(face.GetHostList()[3].comment, "");
    EXPECT_EQ(face.GetHostList()[3].gameName, "no comment");
    EXPECT_EQ(MessagesOf("client"), std::vector<std::string>{"OnMasterServerEvent 4"});

    // Every cut of the reply is refused whole: an empty list, still event 4.
    for (size_t cut = 1; cut < reply.size(); cut += 7)
    {
        // Also removes the event of the full reply that ended the previous round, so exactly one
        // event is left to expect.
        network_test::ProbeRecords().clear();
        deliver(std::vector<uint8_t>(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_TRUE(face.GetHostList().empty()) << cut;
        EXPECT_EQ(MessagesOf("client"), std::vector<std::string>{"OnMasterServerEvent 4"}) << cut;
        // Fills the list again, so that the next cut has to empty it and does not find it empty
        // already.
        deliver(reply);
    }
    // A row count beyond what the bytes hold.
    std::vector<uint8_t> inflated = MasterTestReply({});
    // An empty table ends with its row count, four bytes with the highest first. Setting the last
    // two to 0xFF claims 65535 rows with no bytes behind them.
    inflated[inflated.size() - 1] = 0xFF;
    inflated[inflated.size() - 2] = 0xFF;
    deliver(inflated);
    EXPECT_TRUE(face.GetHostList().empty());
}

// A reply may hold a quarter million rows: a line for each malformed one
// would hold the frame and flood the log. The first rows are logged one by
// one and the rest counted in one line; a table without the host list's
// columns, whose rows could never name a host, is refused with one line.
TEST_F(MasterServerTest, AReplyOfManyMalformedRowsLogsABoundedNumberOfLines)
{
    NetworkManager& client = AddManager("client");
    MasterServerInterface& face = Make<MasterServerInterface>();
    const SystemAddress from = SystemAddress::FromText("127.0.0.1", 23466);
    face.SetMasterServerAddress(from);
    const std::string malformed = "Received malformed data in the host list from the master server\n";
    const std::string one = MasterTestSlots({"10.0.0.1"});
    std::vector<NetTableRow> rows(40, MasterTestRow("no port", 0, one));
    // The good row comes last, which shows that reading goes on after the logging has stopped.
    rows.push_back(MasterTestRow("listed", 4000, one));
    LogCapture log;
    Deliver(client, face, from, MasterTestReply(rows));
    // 16 of the 40 malformed rows get a line of their own, and the other 24 are counted in the
    // closing line.
    std::vector<std::string> expected(16, malformed);
    expected.push_back("24 more rows of malformed data in the host list from the master server were skipped");
    EXPECT_EQ(log.Errors(), expected);
    ASSERT_EQ(face.GetHostList().size(), 1u);
    EXPECT_EQ(face.GetHostList()[0].gameName, "listed");

    // No columns at all, and a row id for each of 4000 rows.
    BitStream columnless;
    columnless.Write(static_cast<uint8_t>(78));
    // The table starts with its column count and its row count. With no columns a row is just its
    // 4-byte identifier, so the claimed 4000 rows are really there and the count alone is no
    // reason to refuse them.
    columnless.Write(uint32_t{0});
    columnless.Write(uint32_t{4000});
    for (uint32_t row = 0; row < 4000; ++row)
        columnless.Write(row);
    log.Clear();
    network_test::ProbeRecords().clear();
    Deliver(client, face, from,
            std::vector<uint8_t>(columnless.GetData(), columnless.GetData() + columnless.GetNumberOfBytesUsed()));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"The host list from the master server was ignored: it has 0 columns, fewer "
                                                     "than the 13 of a host list."});
    EXPECT_TRUE(face.GetHostList().empty());
    // A refused table still ends the query for the scripts, with the same event as a good one.
    EXPECT_EQ(MessagesOf("client"), std::vector<std::string>{"OnMasterServerEvent 4"});
}

// All cases run on one interface, one after the other, so a message must not disturb what an
// earlier one has set. The last check relies on that.
TEST_F(MasterServerTest, TheMasterServersMessagesAreCheckedAgainstTheirBytes)
{
    NetworkManager& client = AddManager("client");
    MasterServerInterface& face = Make<MasterServerInterface>();
    const SystemAddress from = SystemAddress::FromText("127.0.0.1", 23466);
    face.SetMasterServerAddress(from);
    const auto deliver = [&](std::vector<uint8_t> bytes) { Deliver(client, face, from, std::move(bytes)); };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // Complete lists: a case with an empty one expects no entry of that kind at all.
        std::vector<std::string> errors;
        std::vector<std::string> lines; // plain log lines
        std::vector<std::string> messages;
    };
    const std::string sender = from.ToString();
    // The first byte is the message id. A text has its length in four bytes after it, highest
    // first: 0, 0, 0, 2 announces the two bytes of "hi". A length of 9 with the same two bytes has
    // to be refused before anything is read past the end.
    const Case cases[] = {
        {"text", {202, 0, 0, 0, 2, 'h', 'i'}, {}, {"Message from master server: hi"}, {}},
        {"empty text", {202, 0, 0, 0, 0}, {}, {}, {}},
        {"text longer than its bytes", {202, 0, 0, 0, 9, 'h', 'i'}, {"A message from the master server at " + sender + " names 9 bytes but holds 2."}, {}, {}},
        {"text without a length", {202, 0}, {"A message from the master server at " + sender + " was too short."}, {}, {}},
        {"row id", {200, 0, 0, 1, 2}, {}, {}, {"OnMasterServerEvent 3"}},
        {"row id cut short", {200, 0}, {"A row identifier from the master server at " + sender + " was too short."}, {}, {}},
        {"unknown table", {79}, {"Unkown game type"}, {}, {}},
        {"wrong password", {80}, {"Incorrect master server password"}, {}, {}},
        {"banned", {22}, {"Temporarily banned from the master server"}, {}, {"OnFailedToConnectToMasterServer 22"}},
        {"already connected",
         {16},
         {"Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection."},
         {},
         {"OnFailedToConnectToMasterServer 16"}},
        {"lost on a client", {20}, {"Connection with master server lost"}, {}, {"OnDisconnectedFromMasterServer 20"}},
        {"unknown", {99}, {"Unknown message from master server (" + sender + ") 99"}, {}, {}},
        {"redirect cut short", {201, 1, 2}, {"A redirect from the master server at " + sender + " was too short."}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        network_test::ProbeRecords().clear();
        LogCapture log;
        deliver(c.bytes);
        EXPECT_EQ(log.Errors(), c.errors);
        std::vector<std::string> lines;
        // The capture holds both kinds of entry; errors were compared above, so only the others
        // are collected.
        for (const auto& entry : log.Entries())
            if (entry.mode != kLogModeError)
                lines.push_back(entry.message);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(MessagesOf("client"), c.messages);
    }
    // The bytes 0, 0, 1, 2 give 1 * 256 + 2. The value outlasts the shortened identifier and the
    // failures that came after it.
    EXPECT_EQ(face.GetRowIdentifier(), 258);
}

// Redirects a server first and a client after it. In both cases the interface repeats its work at
// the new address by itself, with no second call from the test.
TEST_F(MasterServerTest, ARedirectMovesQueriesAndRegistrationsToTheNewMasterServer)
{
    net_stand_in::StandInMasterServer& first = AddMaster();
    net_stand_in::StandInMasterServer& second = AddMaster();
    NetworkManager& server = StartServer("server", 8);
    MasterServerInterface& serverFace = RegisteredServer(first, server, "Moving");
    // The server: its next registration goes to the second master server.
    const SystemAddress facilitator = SystemAddress::FromText("127.0.0.1", 50099);
    // The owner of the stored row is the server's address as the first master knows it, so the
    // redirect goes back over the same link.
    first.SendRedirect(first.tables["orvel-test"][0].owner, second.Address(), facilitator);
    // The second event 3 comes with the identifier from the new master. The longer limit leaves
    // time to set up another link.
    ASSERT_TRUE(PumpAllUntil([&] { return second.updates == 1 && CountMessages("server", "OnMasterServerEvent 3") == 2; }, 5000));
    EXPECT_EQ(serverFace.GetMasterServerAddress(), second.Address());
    // The redirect carries two addresses: the interface keeps the master server's, and the
    // facilitator's is passed on to the manager.
    EXPECT_EQ(server.GetFacilitatorAddress(), facilitator);
    EXPECT_EQ(second.tables["orvel-test"].size(), 1u);
    // The first master's identifier means nothing to the second, so the row goes there as a new
    // one.
    EXPECT_FALSE(second.lastHadRowID);

    // A client: its query is sent again to the second.
    NetworkManager& client = AddManager("client");
    MasterServerInterface& clientFace = AddInterface(client, first.Address());
    AsInterface(client, clientFace, [&] { clientFace.QueryHostList("orvel-test"); });
    ASSERT_TRUE(PumpAllUntil([&] { return CountMessages("client", "OnMasterServerEvent 4") == 1; }));
    EXPECT_TRUE(clientFace.GetHostList().empty()) << "the first no longer lists it";
    // The first master knows the querying side by this port, not by the port of the client
    // manager's own peer.
    const SystemAddress queryPeer = SystemAddress::FromText("127.0.0.1", clientFace.GetQueryPeer().GetOwnPort());
    first.SendRedirect(queryPeer, second.Address(), facilitator);
    ASSERT_TRUE(PumpAllUntil([&] { return CountMessages("client", "OnMasterServerEvent 4") == 2; }, 5000));
    // The interface has kept the game type, so it can ask the second master again by itself.
    EXPECT_EQ(second.queries, 1);
    ASSERT_EQ(clientFace.GetHostList().size(), 1u);
    EXPECT_EQ(clientFace.GetHostList()[0].gameName, "Moving");
}

TEST_F(MasterServerTest, AServerThatLosesTheMasterServerSendsItsRowAgainAndAQuitResetsTheInterface)
{
    net_stand_in::StandInMasterServer& master = AddMaster();
    NetworkManager& server = StartServer("server", 8, nullptr, 1);
    MasterServerInterface& face = RegisteredServer(master, server, "Kept");
    // This rate and the dedicated flag differ from their defaults, so the reset at the end of the
    // test can be seen.
    face.SetUpdateRate(30);
    face.SetDedicatedServer(true);
    LogCapture log;
    // The loss is only told to the interface; the link underneath is untouched.
    Deliver(server, face, master.Address(), {kNetIdConnectionLost});
    EXPECT_EQ(log.CountMessage("Lost connection to master server, reconnecting and resending host info"), 1u);
    // A server reports the loss as a plain line because it recovers by itself, whereas a client
    // logs an error.
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(MessagesOf("server"), std::vector<std::string>{"OnMasterServerEvent 3"}) << "a server's scripts hear no loss";
    // The virtual clock has not moved since the registration, so sending again after a loss waits
    // neither for the 2 s nor for the update rate.
    ASSERT_TRUE(PumpAllUntil([&] { return master.updates == 2; })) << "the row went again over the link still up";
    EXPECT_TRUE(face.IsRegistered());

    AsInterface(server, face, [&] {
        // Leaves the quit something to clear: a waiting query and its peer.
        face.QueryHostList("orvel-test");
        face.NetworkOnApplicationQuit();
    });
    EXPECT_FALSE(face.GetQueryPeer().IsActive());
    EXPECT_TRUE(face.GetHostList().empty());
    // The address set by the test is forgotten too: 0 marks it as unresolved, with the default
    // port beside it.
    EXPECT_EQ(face.GetMasterServerAddress().binaryAddress, 0u);
    EXPECT_EQ(face.GetMasterServerAddress().port, kDefaultMasterServerPort);
    EXPECT_EQ(face.GetRowIdentifier(), -1);
    EXPECT_FALSE(face.IsRegistered());
    EXPECT_FALSE(face.IsQueryPending());
    EXPECT_FALSE(face.IsConnectingForRegistration());
    EXPECT_EQ(face.GetUpdateRate(), 10);
    EXPECT_FALSE(face.GetDedicatedServer());
    EXPECT_EQ(face.GetGameType(), "");
}

// Disconnect runs on the test's own thread, and no pump round can run until it returns. A master
// pumped from here would get no turn in that time, so this one stays out of m_Masters and
// m_ExtraPumps.
TEST_F(MasterServerTest, AServerThatDisconnectsWithdrawsItsRow)
{
    // A master server that keeps servicing, as one in a process of its own
    // does: its peer lives on a thread of its own, read only once it ended.
    net_stand_in::StandInMasterServer master;
    std::atomic<bool> started{false}, stop{false};
    SystemAddress address;
    std::thread lobby([&] {
        const bool ready = master.Start();
        // Written before the flag is set and read only after the flag was seen, so the address
        // needs no lock.
        address = master.Address();
        started.store(true);
        // If the start failed the thread ends at once, and the join below does not wait for a loop
        // that has nothing to serve.
        while (ready && !stop.load())
        {
            master.Pump();
            network_test::NetworkTestSleepMs(1);
        }
    });
    const uint64_t limit = NetPeer::GetTimeMs() + 3000;
    while (!started.load() && NetPeer::GetTimeMs() < limit)
        network_test::NetworkTestSleepMs(1);
    ASSERT_TRUE(started.load());
    NetworkManager& server = StartServer("server", 8);
    MasterServerInterface& face = AddInterface(server, address);
    AsInterface(server, face, [&] { face.RegisterHost("orvel-test", "Leaving", ""); });
    // An EXPECT lets the test go on to the join after a failure; destroying a thread that is still
    // joinable would end the process.
    EXPECT_TRUE(PumpAllUntil([&] { return face.GetRowIdentifier() != -1; }));
    AsInterface(server, face, [&] { server.Disconnect(500); });
    // Checked without pumping: the interface has dropped its registration by the time Disconnect
    // returns.
    EXPECT_EQ(face.GetRowIdentifier(), -1);
    EXPECT_FALSE(face.IsRegistered());
    // Gives the other thread time to take the removal from the wire before it is told to stop.
    network_test::NetworkTestSleepMs(200);
    stop.store(true);
    lobby.join();
    EXPECT_EQ(master.updates, 1);
    EXPECT_EQ(master.removals, 1) << "the removal reached the master server before the link closed";
    EXPECT_TRUE(master.tables["orvel-test"].empty());
}

TEST_F(MasterServerTest, AMasterServerThatFloodsTheQueryPeerIsTakenABudgetAFrameInOrder)
{
    net_stand_in::StandInMasterServer& master = AddMaster();
    NetworkManager& client = AddManager("client");
    MasterServerInterface& face = AddInterface(client, master.Address());
    AsInterface(client, face, [&] { face.QueryHostList("orvel-test"); });
    // Once the query has gone out the link is up, so the texts can be sent over it at once.
    ASSERT_TRUE(PumpAllUntil([&] { return master.queries == 1 && !face.IsQueryPending(); }));
    PumpAllFor(20);
    const SystemAddress queryPeer = face.GetQueryPeer().GetOwnAddress();
    ASSERT_TRUE(master.Peer().IsConnected(queryPeer)) << queryPeer.ToString();
    // Two full budgets and five more, so at least three updates are needed to take them all.
    const int kFlood = 2 * NetworkManager::kMaxPacketsPerUpdate + 5;
    LogCapture log;
    for (int i = 0; i < kFlood; ++i)
        master.SendText(queryPeer, std::to_string(i));
    // One service puts them on the wire; all wait at the query peer before it takes any.
    master.Pump();
    network_test::NetworkTestSleepMs(50);
    // Gathers the texts from the log anew at each call, so the difference between two calls is
    // what one update took.
    auto texts = [&] {
        std::vector<std::string> found;
        for (const std::string& message : log.Messages())
        {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix, which is 28 characters long.
            if (message.rfind("Message from master server: ", 0) == 0)
                found.push_back(message.substr(28));
        }
        return found;
    };
    std::vector<size_t> perUpdate;
    const uint64_t deadline = NetPeer::GetTimeMs() + 5000;
    while (texts().size() < static_cast<size_t>(kFlood) && NetPeer::GetTimeMs() < deadline)
    {
        const size_t before = texts().size();
        // The interface is updated directly and not through PumpAllUntil, so every entry of
        // perUpdate stands for exactly one update.
        AsInterface(client, face, [&] { face.NetworkUpdate(); });
        perUpdate.push_back(texts().size() - before);
        // The master still needs its turns, so that anything its first service left behind can
        // follow.
        master.Pump();
        network_test::NetworkTestSleepMs(1);
    }
    ASSERT_FALSE(perUpdate.empty());
    // More than a budget was waiting, so the first update has to stop exactly at the limit.
    EXPECT_EQ(perUpdate.front(), static_cast<size_t>(NetworkManager::kMaxPacketsPerUpdate));
    for (size_t taken : perUpdate)
        EXPECT_LE(taken, static_cast<size_t>(NetworkManager::kMaxPacketsPerUpdate));
    const std::vector<std::string> got = texts();
    ASSERT_EQ(got.size(), static_cast<size_t>(kFlood)) << "every message is taken by a later update";
    for (int i = 0; i < kFlood; ++i)
    {
        // Each text is its own index, so together with the count above this rules out lost,
        // repeated and reordered messages.
        ASSERT_EQ(got[static_cast<size_t>(i)], std::to_string(i)) << "message " << i;
    }
}
