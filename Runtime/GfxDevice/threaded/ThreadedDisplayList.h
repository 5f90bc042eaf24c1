#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Core/Threads.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class GfxCommandReader;
class GfxCommandWriter;
class GfxDeviceClient;
struct ClientRasterState;

// Where a recorded value sits in a list's bytes and which shader property
// gives it. The value is looked up by name (the global sheet, then the
// built-in values) at every call: a list never keeps an address into a
// property sheet, whose storage moves as properties are added.
struct DisplayListValuePatch
{
    int32_t name;
    uint32_t offset;
};

// A fixed-function stage's 88-byte texture binding record in the recorded
// bytes: flags bit 0 rewrites its binding part (the texture identity, name,
// mip bias and the flags word, keeping the recorded identity-matrix bit),
// bit 1 its texture matrix, from the texture and matrix properties.
struct DisplayListTexEnvPatch
{
    int32_t texture;
    int32_t matrix;
    uint32_t offset;
    uint32_t flags;
};

// The patches of one recording, by value width: floats (4 bytes), vectors
// (16), matrices (64) and buffers (8), and the texture bindings.
struct DisplayListPatchTables
{
    std::vector<DisplayListValuePatch> floats;
    std::vector<DisplayListValuePatch> vectors;
    std::vector<DisplayListValuePatch> matrices;
    std::vector<DisplayListValuePatch> buffers;
    std::vector<DisplayListTexEnvPatch> texEnvs;

    void Clear();
    bool IsEmpty() const
    {
        return floats.empty() && vectors.empty() && matrices.empty() && buffers.empty() && texEnvs.empty();
    }
};

// Recorded command bytes and the patches that fall inside them.
class DisplayListData
{
public:
    void Assign(const uint8_t* bytes, size_t size, const DisplayListPatchTables& patches);
    // The patches inside [start, start + size) of other, moved to offset 0.
    void AssignRange(const DisplayListData& other, uint32_t start, uint32_t size);
    // The current values, written where the patches say.
    void PatchInPlace();
    // The current values into a stream (floats A4 4, vectors A4 16, matrices
    // A4 64, buffers A8 8), for the thread that plays the list.
    void WritePatchValues(GfxCommandWriter& writer) const;
    // The other side of WritePatchValues.
    void PatchFromStream(GfxCommandReader& reader);

    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }
    const DisplayListPatchTables& GetPatches() const { return m_Patches; }

private:
    std::vector<uint8_t> m_Bytes;
    DisplayListPatchTables m_Patches;
};

// The client's state while it records a list (and, as context 0, while it
// does not).
struct DisplayListRecordingContext
{
    CommandStreamBuffer stream;
    DisplayListPatchTables patches;
    bool uncacheable = false;
    bool shadersSet = false;
    uint8_t stageActive[6] = {};
    // -1 no fog command recorded, -2 the last was DisableFog, else the byte
    // offset of the last fog record.
    int32_t fogOffset = -1;
    // The raster records the recorded commands name (repeats allowed).
    std::vector<const ClientRasterState*> rasterStates;

    void Reset();
};

// A finished recording. Calling it plays the recorded calls again with the
// current values of the properties they were patched from.
class ThreadedDisplayList : public GfxDisplayList
{
public:
    // bytes end with the end-of-list command.
    ThreadedDisplayList(const uint8_t* bytes, size_t size, const DisplayListRecordingContext& context);
    // Lets go of the raster records, on whichever thread drops the last
    // reference (the worker, after the list's last play).
    ~ThreadedDisplayList() override;

    void Call() override;
    // The worker's side of the call command: the values the caller wrote.
    void ApplyStreamPatches(GfxCommandReader& reader) { m_Commands.PatchFromStream(reader); }
    // What the list leaves behind becomes the client's state.
    void UpdateClientState(GfxDeviceClient& client);

    const DisplayListData& GetCommands() const { return m_Commands; }
    DisplayListData& GetCommands() { return m_Commands; }
    int32_t GetFogOutcome() const { return m_FogOutcome; }

private:
    // Off the line of the reference count, which callers change on one
    // thread while the worker reads the commands on another.
    alignas(64) DisplayListData m_Commands;
    DisplayListData m_Fog;
    bool m_ShadersSet = false;
    uint8_t m_StageActive[6] = {};
    int32_t m_FogOutcome = -1;
    // Held while the list lives: the client frees a raster record nothing
    // holds, and the list's commands name these.
    std::vector<ClientRasterState*> m_RasterStates;
};
