/*
 * Turns a fixed list of value names into a table that pairs each name with its CRC-32 id. The
 * table is built from the list on the first request and shared by later callers. An id lookup by
 * index goes through the same accessor, so it may itself be the call that triggers the build.
 */
#include "Runtime/Animation/Palvic/PortNameTable.h"
#include <cstring>
#include <zlib.h>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"

namespace palvic
{
namespace portnames
{
// A name's position is the index callers use: GravityWeight must stay at 43, where
// PortNameTable::kGravityWeight points. The list has to fill kCount, since a shorter one still
// compiles and leaves null entries that strlen cannot take.
constexpr const char* kNames[PortNameTable::kCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB",
    "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime",
    "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight",
    "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition",
    "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT",
    "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX",
    "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT",
    "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT",
    "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX",
    "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY",
    "ScaleZ", "DynamicCurve"};

PortNameTable BuildTable()
{
    PortNameTable table{};
    for (uint32_t i = 0; i < PortNameTable::kCount; ++i)
    {
        const char* name = kNames[i];
        // The inner call returns zlib's starting value; strlen leaves the terminating zero out of
        // the id.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name),
                                static_cast<uInt>(std::strlen(name)));
        // uLong may be 64 bits wide, while a CRC-32 fills the low 32. The stored pointer stays
        // valid because string literals live as long as the program.
        table.entries[i] = {static_cast<uint32_t>(crc & 0xFFFFFFFFu), name};
    }
    return table;
}
} // namespace portnames

const PortNameTable& GetPortNameTable()
{
    // A function-local static: built once, concurrent first callers wait.
    static const PortNameTable table = portnames::BuildTable();
    // Ids and pointers to string literals: never a script object.
    [[maybe_unused]] static const bool s_Unscanned = Durnex::ExcludeStaticDataFromCollection(&table, &table + 1);
    return table;
}

uint32_t GetPortNameID(uint32_t index)
{
    return GetPortNameTable().entries[index].id;
}
} // namespace palvic
