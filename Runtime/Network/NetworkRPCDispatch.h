#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/NetPeer/NetPeer.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Network/NetworkViewID.h"

class BitStream;
class Component;
class DurnexBehaviour;
class GameObject;
class NetworkView;
class StateStreamPacker;
struct NetworkMessageInfo;

// Remote procedure calls into scripts: the script methods marked with the
// RPC attribute, called by name on the scripts of a view's game object with
// their arguments unpacked from the message, and the script side of state
// synchronisation (OnSerializeNetworkView). Main thread only.
//
// An RPC body: the view identifier (compact form), the mode's three bits
// (bit 2, 1, 0), a relay bit when the target bits are 3, the target player
// (int32) when that bit is 1, then one entry per method parameter.

// The class init of NetworkView: installs RegisterScriptRPC as the script
// method cache's RPC hook and the script state serializer of the views; the
// cleanup takes both back.
void InstallRPCRegistrationHook();
void RemoveRPCRegistrationHook();

// Registers the name with every manager's peer (and with every manager made
// later) with NetworkView::ReceiveRPC as its handler.
void RegisterScriptRPC(const char* name);
// Every name registered so far, in registration order.
const std::vector<std::string>& GetScriptRPCNames();

// Runs the call on the first script of the game object whose attributed
// method of that name takes the arguments. False when the search stopped at
// an error, or a method was found but no call of it succeeded.
bool InvokeRPCOnGameObject(GameObject& gameObject, const char* name, BitStream& stream, const SystemAddress& sender,
                           const NetworkViewID& viewID, uint64_t timestamp, NetworkView* view);
// The view identifiers the call's arguments name, as the script method that
// InvokeRPCOnGameObject would run takes them: its NetworkViewID parameters
// and the elements of its NetworkViewID arrays, in order. Nothing when no
// script of the game object takes the call. Runs and logs nothing; the
// stream is read from its read offset, which is left where it was.
void CollectRPCArgumentViewIDs(GameObject& gameObject, const char* name, BitStream& stream, std::vector<NetworkViewID>& ids);
// 1 found with the attribute, 0 not in this script, -1 an error (logged).
int FindRPCMethod(DurnexBehaviour* behaviour, const char* name, ScriptMethodRef& method, NetworkView* view);
// True when the method ran without an exception.
bool UnpackAndInvokeRPC(DurnexBehaviour& behaviour, ScriptMethodRef method, BitStream& stream, const SystemAddress& sender,
                        const NetworkViewID& viewID, uint64_t timestamp, NetworkView* view);

// Hands the packer to the script's OnSerializeNetworkView in a script
// BitStream; whether the packer wrote changes.
bool SerializeScriptState(Component& behaviour, StateStreamPacker& packer, const NetworkMessageInfo& info);
// The packer a script BitStream points at while its OnSerializeNetworkView
// runs; null outside that call.
StateStreamPacker* GetScriptBitStreamPacker(ScriptingObjectPtr bitStream);
