// A network client in a process of its own, for the tests that run a server
// in the player: it joins 127.0.0.1:<port> with a network manager and prints
// the network messages its scripts would get, one a line, until the link
// ends or the time is up.
//   NetworkTestClient <port> [seconds]
// Exit status: 0 after "OnDisconnectedFromServer 19", 1 after any other end
// of the link, 2 when the time ran out, 3 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Network/TestSupport/NetworkEngineStart.h"

namespace
{
int s_ClientExit = -1;

void ClientHeard(Object*, int messageID, MessageData& data)
{
    const std::string name = GetMessageRegistry().MessageName(messageID);
    const int value = data.type != 0 ? data.GetInt() : 0;
    std::printf("%s %d\n", name.c_str(), value);
    std::fflush(stdout);
    if (name == kOnDisconnectedFromServer.name)
        s_ClientExit = value == 19 ? 0 : 1;
    else if (name == kOnFailedToConnect.name)
        s_ClientExit = 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::atoi(argv[1]) <= 0 || std::atoi(argv[1]) > 65535)
    {
        std::fprintf(stderr, "usage: %s <port> [seconds]\n", argv[0]);
        return 3;
    }
    const uint16_t port = static_cast<uint16_t>(std::atoi(argv[1]));
    const uint64_t limitMs = static_cast<uint64_t>(argc > 2 ? std::atoi(argv[2]) : 20) * 1000;

    StartNetworkEngine([] {
        for (const MessageIdentifier* message : {&kOnConnectedToServer, &kOnDisconnectedFromServer, &kOnFailedToConnect})
            RegisterMessageHandler(Transform::kClassID, *message, &ClientHeard, message->parameter);
    });

    // The scripts' listener: an active game object.
    GameObject* listener = static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    listener->ResetToDefaults();
    Transform* transform = static_cast<Transform*>(CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    transform->ResetToDefaults();
    listener->AddComponentInternal(transform);
    listener->Activate();

    NetworkManager* manager = MakeNetworkManager();
    SetManagerInContext(kNetworkManagerSlot, manager);
    NetPeerTimeouts timeouts;
    timeouts.connectAttempts = 10;
    timeouts.connectAttemptIntervalMs = 100;
    manager->SetPeerTimeouts(timeouts);
    if (manager->OpenConnection("127.0.0.1", port, nullptr) != 0)
        return 1;
    const uint64_t deadline = NetPeer::GetTimeMs() + limitMs;
    while (s_ClientExit < 0 && NetPeer::GetTimeMs() < deadline)
    {
        manager->NetworkUpdate();
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    const int status = s_ClientExit < 0 ? 2 : s_ClientExit;
    if (status == 2)
        std::printf("timed out\n");
    std::fflush(stdout);
    // The process ends here; the engine's objects go with it.
    std::_Exit(status);
}
