/*
 * Keeps a recorded run of graphics commands playable after the shader properties it used have
 * changed. A recording context gathers bytes, patches and end state. The list copies these, and
 * each patch says which bytes to overwrite with a property's current value. On a call, the client
 * plays the list and then takes over the fog and shader stage state it leaves. Values reach the
 * commands either directly in place, or through a stream that one side writes and the other reads
 * back. Both sides walk the same patch tables in the same order, since the stream carries no names
 * or offsets.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <typeinfo>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
// Used both to cut the fog record out of the commands and, in UpdateClientState, to check at
// compile time that GfxFogParams has this size.
const uint32_t kDisplayListFogRecordBytes = 32;

// The current value of each kind of patch, looked up by name.
void DisplayListFloatValue(int32_t name, uint8_t* out)
{
    int source = 0;
    std::memcpy(out, GetShaderPropertyAccess().getFloatValue(nullptr, name, &source), 4);
}

void DisplayListVectorValue(int32_t name, uint8_t* out)
{
    int source = 0;
    std::memcpy(out, GetShaderPropertyAccess().getVectorValue(nullptr, name, &source), 16);
}

// A property that is missing, or holds fewer than 16 floats, gives the
// identity matrix.
void DisplayListMatrixValue(int32_t name, uint8_t* out)
{
    int source = 0;
    int count = 0;
    const float* values = GetShaderPropertyAccess().getArrayValue(nullptr, name, 16, &count, &source);
    // The count matters as much as the source: an array of, say, 12 floats is found, yet copying
    // 64 bytes from it would read past its end.
    if (source == kPropertySourceNotFound || source == kPropertySourceNoName || count < 16)
    {
        const Matrix4x4f identity;
        std::memcpy(out, identity.GetPtr(), 64);
        return;
    }
    std::memcpy(out, values, 64);
}

void DisplayListBufferValue(int32_t name, uint8_t* out)
{
    int source = 0;
    std::memcpy(out, GetShaderPropertyAccess().getBufferValue(nullptr, name, &source), 8);
}

// The binding record the stage's properties give now (the global sheet).
void DisplayListStageBinding(const DisplayListTexEnvPatch& patch, uint8_t out[sizeof(TextureBindingRecord)])
{
    // The stage writer is optional. The fallback is given only the texture name, so patch.matrix
    // plays no part in what it writes.
    const ShaderPropertyAccess& access = GetShaderPropertyAccess();
    if (access.writeStageBinding != nullptr)
        access.writeStageBinding(nullptr, patch.texture, patch.matrix, out);
    else
        access.writeTextureBinding(nullptr, patch.texture, kTexDimAny, out);
}

const uint32_t kDisplayListBindingPartBytes = 24;
const uint32_t kDisplayListBindingMatrixOffset = offsetof(TextureBindingRecord, matrix);

// The binding part as it travels: the first 16 bytes and the flags word,
// whose identity-matrix bit keeps the recorded value.
void DisplayListApplyBindingPart(const uint8_t* part, uint8_t* recorded)
{
    uint16_t recordedFlags = 0, flags = 0;
    std::memcpy(&recordedFlags, recorded + offsetof(TextureBindingRecord, flags), 2);
    std::memcpy(&flags, part + offsetof(TextureBindingRecord, flags), 2);
    // Bit 0x100 comes from the recording and the other bits from the new part: recorded 0x0102
    // with new 0x0005 gives 0x0105. As the recorded bit survives each pass, patching the same
    // bytes again and again never loses it.
    flags = static_cast<uint16_t>((flags & ~0x100) | (recordedFlags & 0x100));
    std::memcpy(recorded, part, 16);
    std::memcpy(recorded + offsetof(TextureBindingRecord, flags), &flags, 2);
}

// Lets one loop serve four tables: the member pointer picks the table, bytes is both the size
// copied and the size checked against the end of the list, and value fetches the data. The
// alignment applies to the value's place in the stream; writes into the recorded bytes go through
// memcpy and need none.
struct DisplayListPatchKind
{
    std::vector<DisplayListValuePatch> DisplayListPatchTables::*table;
    uint32_t bytes;
    uint32_t alignment;
    void (*value)(int32_t name, uint8_t* out);
};

// In the order the values travel.
const DisplayListPatchKind kDisplayListPatchKinds[] = {
    {&DisplayListPatchTables::floats, 4, 4, DisplayListFloatValue},
    {&DisplayListPatchTables::vectors, 16, 4, DisplayListVectorValue},
    {&DisplayListPatchTables::matrices, 64, 4, DisplayListMatrixValue},
    {&DisplayListPatchTables::buffers, 8, 8, DisplayListBufferValue},
};
} // namespace

void DisplayListPatchTables::Clear()
{
    floats.clear();
    vectors.clear();
    matrices.clear();
    buffers.clear();
    texEnvs.clear();
}

// The tables are filtered once here, so the patching methods can write without checking offsets.
// Sender and receiver both work from the filtered tables, which keeps their streams in step.
void DisplayListData::Assign(const uint8_t* bytes, size_t size, const DisplayListPatchTables& patches)
{
    m_Patches = patches;
    m_Bytes.assign(bytes, bytes + size);
    // A patch that does not lie inside the bytes is dropped, never written.
    auto& texEnvs = m_Patches.texEnvs;
    for (size_t i = 0; i < texEnvs.size();)
    {
        // The whole record has to fit: in 100 bytes, an 88-byte binding at offset 12 ends at 100
        // and stays, while one at 20 would end at 108 and goes. The sum is made in size_t, so on
        // 64-bit targets a large offset cannot wrap to a small one.
        if (size_t(texEnvs[i].offset) + sizeof(TextureBindingRecord) > m_Bytes.size())
        {
            ErrorString("Display list: a patch lies outside the recorded commands");
            texEnvs.erase(texEnvs.begin() + static_cast<std::ptrdiff_t>(i));
            // The index stays put, because erasing has moved the next patch into this place.
            continue;
        }
        ++i;
    }
    for (const DisplayListPatchKind& kind : kDisplayListPatchKinds)
    {
        std::vector<DisplayListValuePatch>& table = m_Patches.*kind.table;
        for (size_t i = 0; i < table.size();)
        {
            if (size_t(table[i].offset) + kind.bytes > m_Bytes.size())
            {
                ErrorString("Display list: a patch lies outside the recorded commands");
                table.erase(table.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
    }
}

// The caller ensures that the range lies inside other, which must be a different object since this
// one's patches are cleared before other's are read. With start 40 and size 32, a vector patch at
// 56 ends at 72 and is kept at offset 16; one at 60 is left out. Texture binding patches are not
// carried over.
void DisplayListData::AssignRange(const DisplayListData& other, uint32_t start, uint32_t size)
{
    m_Bytes.assign(other.m_Bytes.begin() + start, other.m_Bytes.begin() + start + size);
    m_Patches.Clear();
    for (const DisplayListPatchKind& kind : kDisplayListPatchKinds)
    {
        for (const DisplayListValuePatch& patch : other.m_Patches.*kind.table)
        {
            if (patch.offset >= start && patch.offset + kind.bytes <= start + size)
                (m_Patches.*kind.table).push_back({patch.name, patch.offset - start});
        }
    }
}

// Floats, vectors and matrices, then the texture bindings, then buffers.
void DisplayListData::PatchInPlace()
{
    // Counts by index because the bindings go in just before the last kind. The 4 and the 3 here
    // and in the two stream methods must follow kDisplayListPatchKinds if it gains or reorders
    // entries.
    for (size_t k = 0; k < 4; ++k)
    {
        const DisplayListPatchKind& kind = kDisplayListPatchKinds[k];
        if (k == 3)
        {
            for (const DisplayListTexEnvPatch& patch : m_Patches.texEnvs)
            {
                uint8_t binding[sizeof(TextureBindingRecord)];
                DisplayListStageBinding(patch, binding);
                uint8_t* recorded = m_Bytes.data() + patch.offset;
                if ((patch.flags & 1) != 0)
                    DisplayListApplyBindingPart(binding, recorded);
                if ((patch.flags & 2) != 0)
                    std::memcpy(recorded + kDisplayListBindingMatrixOffset, binding + kDisplayListBindingMatrixOffset, 64);
            }
        }
        for (const DisplayListValuePatch& patch : m_Patches.*kind.table)
            kind.value(patch.name, m_Bytes.data() + patch.offset);
    }
}

// Leaves the recorded bytes alone and sends values only. From an aligned position, two floats and
// one binding with both bits set take 4 + 4 + 24 + 64 = 96 bytes. Any change to order, size or
// alignment has to be made in PatchFromStream too.
void DisplayListData::WritePatchValues(GfxCommandWriter& writer) const
{
    for (size_t k = 0; k < 4; ++k)
    {
        const DisplayListPatchKind& kind = kDisplayListPatchKinds[k];
        if (k == 3)
        {
            // A binding part A8 24, a matrix A4 64, each when its bit is set.
            for (const DisplayListTexEnvPatch& patch : m_Patches.texEnvs)
            {
                // With neither bit set the reader takes nothing for this patch, so nothing may be
                // written; leaving early also saves the property lookup.
                if ((patch.flags & 3) == 0)
                    continue;
                uint8_t binding[sizeof(TextureBindingRecord)];
                DisplayListStageBinding(patch, binding);
                if ((patch.flags & 1) != 0)
                    writer.WriteBytes(binding, kDisplayListBindingPartBytes, 8);
                if ((patch.flags & 2) != 0)
                    writer.WriteBytes(binding + kDisplayListBindingMatrixOffset, 64, 4);
            }
        }
        for (const DisplayListValuePatch& patch : m_Patches.*kind.table)
        {
            uint8_t* room = static_cast<uint8_t*>(writer.ReserveRecord(kind.bytes, kind.alignment));
            if (room != nullptr)
                kind.value(patch.name, room);
        }
    }
}

// Reads by position alone, so the tables must be the ones the values were written from. A read
// that gives null leaves the bytes from the previous play in place.
void DisplayListData::PatchFromStream(GfxCommandReader& reader)
{
    for (size_t k = 0; k < 4; ++k)
    {
        const DisplayListPatchKind& kind = kDisplayListPatchKinds[k];
        if (k == 3)
        {
            for (const DisplayListTexEnvPatch& patch : m_Patches.texEnvs)
            {
                uint8_t* recorded = m_Bytes.data() + patch.offset;
                if ((patch.flags & 1) != 0)
                {
                    if (const auto* part = static_cast<const uint8_t*>(reader.ReadRecord(kDisplayListBindingPartBytes, 8)))
                        DisplayListApplyBindingPart(part, recorded);
                }
                if ((patch.flags & 2) != 0)
                {
                    if (const void* matrix = reader.ReadRecord(64, 4))
                        std::memcpy(recorded + kDisplayListBindingMatrixOffset, matrix, 64);
                }
            }
        }
        for (const DisplayListValuePatch& patch : m_Patches.*kind.table)
        {
            const void* value = reader.ReadRecord(kind.bytes, kind.alignment);
            if (value != nullptr)
                std::memcpy(m_Bytes.data() + patch.offset, value, kind.bytes);
        }
    }
}

// The raster pointers are dropped without touching listHolds, as the context itself counts
// nothing; the list's constructor takes the holds, so it has to run before this.
void DisplayListRecordingContext::Reset()
{
    stream.Reset();
    patches.Clear();
    uncacheable = false;
    shadersSet = false;
    std::memset(stageActive, 0, sizeof(stageActive));
    fogOffset = -1;
    rasterStates.clear();
}

ThreadedDisplayList::ThreadedDisplayList(const uint8_t* bytes, size_t size, const DisplayListRecordingContext& context)
{
    m_Commands.Assign(bytes, size, context.patches);
    m_ShadersSet = context.shadersSet;
    std::memcpy(m_StageActive, context.stageActive, sizeof(m_StageActive));
    // Provisional: -1 and -2 stay as they are, while a byte offset is replaced below.
    m_FogOutcome = context.fogOffset;
    for (const ClientRasterState* record : context.rasterStates)
    {
        auto* held = const_cast<ClientRasterState*>(record);
        // One hold per record, however often the commands name it: A, B, A adds one to A and one
        // to B, matching the single decrement each gets in the destructor.
        if (std::find(m_RasterStates.begin(), m_RasterStates.end(), held) != m_RasterStates.end())
            continue;
        m_RasterStates.push_back(held);
        held->listHolds.fetch_add(1, std::memory_order_relaxed);
    }
    if (context.fogOffset >= 0)
    {
        const uint32_t at = static_cast<uint32_t>(context.fogOffset);
        if (size_t(at) + kDisplayListFogRecordBytes <= size)
        {
            // Needs m_Commands filled already. The copy starts at the fog record, hence the
            // outcome of 0: it is now an offset into m_Fog, not into the commands.
            m_Fog.AssignRange(m_Commands, at, kDisplayListFogRecordBytes);
            m_FogOutcome = 0;
        }
        else
        {
            // A record cut short by the end of the bytes counts as no fog command, so a call
            // leaves the client's fog as it was.
            m_FogOutcome = -1;
        }
    }
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    // Released: the client's thread sees the list's plays done before the
    // record's count.
    for (ClientRasterState* record : m_RasterStates)
        record->listHolds.fetch_sub(1, std::memory_order_release);
}

void ThreadedDisplayList::Call()
{
    // The exact type is checked first: a warm pass plays its list at every
    // use, and the full cast costs more than the call's own writing.
    GfxDevice* device = GetActiveGfxDevice();
    // typeid matches only the exact class; a device derived from the client, or a null one, takes
    // the dynamic_cast, which yields null for null.
    GfxDeviceClient* client = device != nullptr && typeid(*device) == typeid(GfxDeviceClient)
                                  ? static_cast<GfxDeviceClient*>(device)
                                  : dynamic_cast<GfxDeviceClient*>(device);
    ORVEL_GUARD(client != nullptr, "Display list: only the device client that recorded it can play it");
    client->PlayDisplayList(*this);
    UpdateClientState(*client);
}

// An outcome of -1 matches neither branch and keeps the client's current fog.
void ThreadedDisplayList::UpdateClientState(GfxDeviceClient& client)
{
    if (m_FogOutcome == -2)
    {
        client.SetFogModeOff();
    }
    else if (m_FogOutcome >= 0)
    {
        // Fog values are looked up afresh at each call. Patching the separate copy avoids writing
        // to m_Commands, which the worker may be reading.
        m_Fog.PatchInPlace();
        GfxFogParams fog;
        static_assert(sizeof(GfxFogParams) == kDisplayListFogRecordBytes, "the fog record is 32 bytes");
        std::memcpy(&fog, m_Fog.GetBytes().data() + m_FogOutcome, sizeof(fog));
        client.SetFogMirror(fog);
    }
    if (m_ShadersSet)
        client.SetStageFlags(m_StageActive);
}
