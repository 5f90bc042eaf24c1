/*
 * Plays the graphics commands that a client writes into a stream, calling the real device for them
 * on a thread of its own. Start launches ThreadEntry, which takes the device's context and enters
 * RunCommands; that loop reads an id, hands it to RunCommand and gives read room back in batches
 * until Quit, after which Join can return. Recorded display lists go through the same loop with a
 * nested reader. Many commands carry the address of a client record, whose real object is filled
 * in or looked up here. Results go back through caller memory, m_Reply, counters and a locked copy
 * of the statistics.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/GfxDevice/BatchCopy.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/RasterStatePool.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

namespace
{
// Each thread has its own copy, null until ThreadEntry sets it, so IsCurrentThread needs no lock
// and answers false on a thread that is not a worker.
thread_local const GfxDeviceWorker* t_GfxCurrentWorker = nullptr;

// A one-byte flag after the records, unaligned.
bool GfxWorkerReadFlagByte(GfxCommandReader& reader)
{
    // The record may be missing, and that reads as false, the same as a stored zero.
    const auto* flag = static_cast<const uint8_t*>(reader.ReadRecord(1, 1));
    return flag != nullptr && *flag != 0;
}
} // namespace

// Both are kept as references, so the device and the stream must outlive the worker and its
// thread.
GfxDeviceWorker::GfxDeviceWorker(GfxThreadableDevice& device, CommandStreamBuffer& stream)
    : m_Device(device), m_Stream(stream)
{
}

// The new thread gets this object's bare address, so the worker must stay alive and in place until
// Join has returned.
void GfxDeviceWorker::Start()
{
    m_Thread.SetName("OrvelGfxDeviceWorker");
    m_Thread.Start(&GfxDeviceWorker::ThreadEntry, this);
}

bool GfxDeviceWorker::IsCurrentThread() const
{
    return t_GfxCurrentWorker == this;
}

// The thread ends when RunCommands returns, which takes a Quit command in the stream; joining
// before one has been queued would wait on a loop that has no reason to stop.
void GfxDeviceWorker::Join()
{
    m_Thread.Join(0);
}

void* GfxDeviceWorker::ThreadEntry(void* self)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(self);
    // Set before the first command runs, so that code reached from a command already sees
    // IsCurrentThread answer true.
    t_GfxCurrentWorker = &worker;
    // The client released the context before starting the thread.
    worker.m_Device.AcquireThreadOwnership();
    SetBackendGfxDevice(&worker.m_Device);
    // This reader works on the live stream; PlayDisplayList passes true instead for the bytes of a
    // recorded list.
    GfxCommandReader reader(worker.m_Stream, false);
    worker.RunCommands(reader);
    return nullptr;
}

// Serves both the live stream and recorded lists. The result tells which way the loop ended: false
// at the end mark of a list, true once RunCommand has refused to go on, which it does for Quit.
bool GfxDeviceWorker::RunCommands(GfxCommandReader& reader)
{
    // The room read is given back every few commands: a release publishes
    // to the writer's cache line. A reader that waits for data releases
    // everything first, so the writer never waits on what was held back.
    // The references of played lists go back less often still: the caller
    // adds one at every call on the same line, and each release here takes
    // that line from the caller's thread.
    const int kCommandsPerRelease = 32;
    // Counted in releases, not commands: 32 releases of 32 commands mean that the references of
    // played lists go back about every 1024 commands.
    const int kReleasesPerListRelease = 32;
    for (int sinceRelease = 0;; ++sinceRelease)
    {
        // The counter is tested after the command and raised again by the loop after its reset. So
        // the first release follows command 33, where the counter has gone from 0 to 32, and later
        // ones follow 32 commands each, from 1 to 32.
        const uint32_t id = reader.ReadCommand();
        if (id == kGfxCmd_DisplayList_End)
            return false;
        // The id is stored as the last command after it has run, so while a command runs
        // m_LastCommand still names the one before it, which the message for an unhandled id
        // relies on.
        const bool keepGoing = RunCommand(reader, id);
        m_LastCommand = id;
        if (!keepGoing || sinceRelease >= kCommandsPerRelease)
        {
            // Views into the stream end here: once the room is released the writer may overwrite
            // it, so no command may keep a pointer from an in-place read past its own case.
            reader.Release();
            // The count is a member, so a nested list continues the outer loop's count and may
            // drop references itself. That cannot free a list still being played, because a call
            // is added to m_PlayedLists only after its playback returns. Quit skips the count and
            // drops them at once.
            if (!keepGoing || ++m_ReleasesSinceListRelease >= kReleasesPerListRelease)
            {
                ReleasePlayedLists();
                m_ReleasesSinceListRelease = 0;
            }
            sinceRelease = 0;
        }
        if (!keepGoing)
            return true;
    }
}

// Meant for threads other than the worker: it hands out the counters as they stood at the last
// StatsHook command, and the lock, shared with that command, keeps a caller from seeing a
// half-written copy.
void GfxDeviceWorker::CopyStats(GfxDeviceStats& out) const
{
    std::lock_guard<std::mutex> lock(m_StatsLock);
    out.CopyDeviceCounters(m_StatsCopy);
}

// Each entry pairs a list with the number of calls it stands for, and only calls in a row share
// one. Calls A, A, B, A give (A, 2), (B, 1), (A, 1), so A gets two releases that add up to its
// three references. The pointers may dangle after the loop, hence the clear.
void GfxDeviceWorker::ReleasePlayedLists()
{
    for (const auto& played : m_PlayedLists)
        played.first->ReleaseMany(played.second);
    m_PlayedLists.clear();
}

// Runs a recorded list on this thread by putting a second reader over its bytes and entering
// RunCommands again. A list may call another list, which comes back here one level deeper.
void GfxDeviceWorker::PlayDisplayList(const ThreadedDisplayList& list)
{
    // One read-only stream per depth of lists playing lists, made once.
    if (m_ListDepth >= m_ListStreams.size())
        m_ListStreams.push_back(std::make_unique<CommandStreamBuffer>());
    // The streams are held through pointers, so a deeper list that makes the vector grow moves the
    // pointers but not the streams, and this reference stays valid during playback. The depth
    // rises by one at a time, so adding a single stream above is enough.
    CommandStreamBuffer& recorded = *m_ListStreams[m_ListDepth];
    const std::vector<uint8_t>& bytes = list.GetCommands().GetBytes();
    recorded.CreateReadOnly(bytes.data(), static_cast<uint32_t>(bytes.size()));
    GfxCommandReader reader(recorded, true);
    // Playback overwrites m_LastCommand with the ids inside the list. Putting the old value back
    // keeps the outer stream's history intact for the message about an unhandled id.
    const uint32_t lastCommand = m_LastCommand;
    ++m_ListDepth;
    RunCommands(reader);
    --m_ListDepth;
    m_LastCommand = lastCommand;
}

// Reserves one job slot per announced mesh. Without a scheduler, or with a count of zero or less,
// the group is -1 and no slots are left, which makes SkinMesh run its jobs directly on this
// thread.
void GfxDeviceWorker::BeginSkinning(int count)
{
    JobScheduler* scheduler = AccessJobScheduler();
    m_SkinGroup = scheduler != nullptr && count > 0 ? scheduler->ReserveGroup(count) : -1;
    m_SkinJobsLeft = m_SkinGroup >= 0 ? count : 0;
}

// A destination that cannot be mapped gets no job; its record stays until
// the end, which releases its source copy.
void GfxDeviceWorker::SkinMesh(GfxCommandReader& reader)
{
    // Copied out of the stream, because the release two lines down lets the writer reuse the bytes
    // while the job may still need them.
    const SkinMeshRecord skin = reader.ReadRecordCopy<SkinMeshRecord>(8);
    VBO* destination = SlotBuffer(reader.ReadValue<uint64_t>());
    // Room goes back before the mapping and the skinning, so the writer need not wait for a mesh
    // that is skinned on this thread.
    reader.Release();
    m_QueuedSkins.push_back(skin);
    // A queued job holds the address of this element until its group completes, so the element may
    // neither move nor be removed before EndSkinning.
    SkinMeshRecord& queued = m_QueuedSkins.back();
    VertexStreamData mapped;
    if (destination == nullptr || !destination->MapVertexStream(mapped, 0))
        return;
    // The output address is known only after mapping, so it is filled in on the stored record, the
    // one the job is given, and not on the local copy.
    queued.outVertices = mapped.buffer;
    // Noted before the job is looked up, so that EndSkinning unmaps the buffer even when there is
    // no skinning job to run.
    m_MappedSkinBuffers.push_back(destination);
    CpuSkinningJob job = GetCpuSkinningJob();
    if (job == nullptr)
        return;
    // A slot is used up only when the scheduler accepts the job. With 2 slots and 3 meshes, the
    // first two can be queued and the third runs here; a refused job also runs here and leaves its
    // slot free.
    JobScheduler* scheduler = AccessJobScheduler();
    if (scheduler != nullptr && m_SkinJobsLeft > 0 && scheduler->QueueJob(m_SkinGroup, job, &queued, nullptr))
        --m_SkinJobsLeft;
    else
        job(&queued);
}

// The order matters: the group is completed first, then the source copies are released, then the
// buffers are unmapped. Doing either of the last two earlier would take memory away from jobs that
// still read or write it.
void GfxDeviceWorker::EndSkinning()
{
    JobScheduler* scheduler = AccessJobScheduler();
    if (scheduler != nullptr && m_SkinGroup >= 0)
        scheduler->CompleteGroup(m_SkinGroup);
    m_SkinGroup = -1;
    m_SkinJobsLeft = 0;
    // The release goes over all queued records, including those whose destination could not be
    // mapped, since each of them still owns a source copy.
    SkinSourceRelease release = GetSkinSourceRelease();
    for (SkinMeshRecord& skin : m_QueuedSkins)
        if (release != nullptr)
            release(skin);
    m_QueuedSkins.clear();
    for (VBO* buffer : m_MappedSkinBuffers)
        buffer->UnmapVertexStream(0);
    m_MappedSkinBuffers.clear();
}

// Addresses travel as 64-bit values whatever the pointer size, so the cast goes through uintptr_t.
// An address of zero becomes a null pointer.
RenderSurfaceHandle GfxDeviceWorker::SurfaceRecord(uint64_t address)
{
    return reinterpret_cast<RenderSurfaceBase*>(static_cast<uintptr_t>(address));
}

// A command names a buffer by the address of a cell, not by the buffer itself, since the buffer
// may not exist yet when the command is written. The cell is filled by the VBO_Create command; the
// acquire here pairs with its release store. The result is null for a zero slot and for a cell
// that is still empty, so callers check it.
VBO* GfxDeviceWorker::SlotBuffer(uint64_t slot)
{
    auto* cell = reinterpret_cast<std::atomic<VBO*>*>(static_cast<uintptr_t>(slot));
    return cell != nullptr ? cell->load(std::memory_order_acquire) : nullptr;
}

void GfxDeviceWorker::RunSetShaders(GfxCommandReader& reader)
{
    // Read in place and every field written once: zeroing the whole set
    // first costs more than the binding on a fast device.
    const GfxCmdShaders& record = reader.ReadRecordInPlace<GfxCmdShaders>(8);
    // The record is taken before the values are read: a read that waits
    // gives the room read so far back to the writer.
    GpuShaderPrograms programs;
    // The sizes are copied out with the pointers because the record lies in stream memory, which
    // may be given back during the reads of the second loop.
    int32_t valueBytes[GraphicsHelper::kShaderStageCount];
    for (int i = 0; i < GraphicsHelper::kShaderStageCount; ++i)
    {
        programs.programs[i] = reinterpret_cast<GpuProgram*>(static_cast<uintptr_t>(record.programs[i]));
        programs.params[i] = reinterpret_cast<const GpuProgramParameters*>(static_cast<uintptr_t>(record.layouts[i]));
        programs.values[i] = nullptr;
        programs.stages[i] = nullptr;
        valueBytes[i] = record.valueBytes[i];
    }
    // The values lie one stage after another with no padding, and a stage without values takes no
    // bytes. With sizes 64, 0 and 16 for three stages in a row, the first gets 64 bytes, the
    // second keeps a null pointer and the third gets the 16 bytes right behind the first.
    for (int i = 0; i < GraphicsHelper::kShaderStageCount; ++i)
    {
        if (valueBytes[i] > 0)
            programs.values[i] = static_cast<const uint8_t*>(reader.ReadRecord(size_t(valueBytes[i]), 1));
    }
    m_Device.SetShadersRenderThread(programs);
}

// Operands must be read in the order and sizes in which they were written, even when the command
// turns out to have nothing to do. The stream has no marks between commands here, so an operand
// left unread would be taken for the next command id. The result is false for Quit alone.
bool GfxDeviceWorker::RunCommand(GfxCommandReader& reader, uint32_t id)
{
    GfxDevice& device = m_Device;
    switch (id)
    {
    case kGfxCmd_InvalidateState:
        device.InvalidateState();
        break;
    case kGfxCmd_Clear:
    {
        const GfxCmdClear clear = reader.ReadRecordCopy<GfxCmdClear>(4);
        device.Clear(clear.clearFlags, ColorRGBA(clear.color[0], clear.color[1], clear.color[2], clear.color[3]),
                     clear.depth, clear.stencil);
        break;
    }
    case kGfxCmd_CreateBlendState:
    {
        // The client made the record and goes on naming it by address; this thread fills in the
        // real state. Commands run in stream order, so a later command that names the record finds
        // the state without a lock.
        auto* record = reinterpret_cast<ClientBlendState*>(reader.ReadValue<uint64_t>());
        record->real = device.CreateBlendState(record->sourceState);
        break;
    }
    case kGfxCmd_CreateDepthState:
    {
        auto* record = reinterpret_cast<ClientDepthState*>(reader.ReadValue<uint64_t>());
        record->real = device.CreateDepthState(record->sourceState);
        break;
    }
    case kGfxCmd_CreateStencilState:
    {
        auto* record = reinterpret_cast<ClientStencilState*>(reader.ReadValue<uint64_t>());
        record->real = device.CreateStencilState(record->sourceState);
        break;
    }
    case kGfxCmd_CreateRasterState:
    {
        // The word holds the record's address and a release flag together, so the flag must be a
        // bit that is zero in the address of any record. Masking it off gives the pointer back in
        // both cases.
        const uint64_t named = reader.ReadValue<uint64_t>();
        auto* record = reinterpret_cast<ClientRasterState*>(
            static_cast<uintptr_t>(named & ~uint64_t(kClientRasterStateReleased)));
        if ((named & kClientRasterStateReleased) != 0)
        {
            // Every command that named the record ran before this one: the
            // device frees the object at its next sweep once nothing holds it.
            if (record != nullptr)
            {
                DropRasterState(record->real);
                delete record;
            }
            break;
        }
        if (record->heldReal)
        {
            // Held by this thread, the device's, until the client releases the record.
            record->real = device.CreateHeldRasterState(record->sourceState);
            HoldRasterState(record->real);
        }
        else
        {
            record->real = device.CreateRasterState(record->sourceState);
        }
        break;
    }
    case kGfxCmd_SetBlendState:
    {
        // The real state is looked up at playback, not when the command was written, so the create
        // command only has to come earlier in the stream. A null record is passed on as a null
        // state, after its reference value has been read all the same.
        auto* record = reinterpret_cast<const ClientBlendState*>(reader.ReadValue<uint64_t>());
        const float alphaRef = reader.ReadValue<float>();
        device.SetBlendState(record != nullptr ? record->real : nullptr, alphaRef);
        break;
    }
    case kGfxCmd_SetDepthState:
    {
        auto* record = reinterpret_cast<const ClientDepthState*>(reader.ReadValue<uint64_t>());
        device.SetDepthState(record != nullptr ? record->real : nullptr);
        break;
    }
    case kGfxCmd_SetStencilState:
    {
        auto* record = reinterpret_cast<const ClientStencilState*>(reader.ReadValue<uint64_t>());
        const int32_t reference = reader.ReadValue<int32_t>();
        device.SetStencilState(record != nullptr ? record->real : nullptr, reference);
        break;
    }
    case kGfxCmd_SetRasterState:
    {
        auto* record = reinterpret_cast<const ClientRasterState*>(reader.ReadValue<uint64_t>());
        device.SetRasterState(record != nullptr ? record->real : nullptr);
        break;
    }
    case kGfxCmd_SetInvertCulling:
        // Booleans are stored as whole 32-bit integers, and any value other than zero counts as
        // true.
        device.SetInvertCulling(reader.ReadValue<int32_t>() != 0);
        break;
    case kGfxCmd_SetProjectionFlipped:
        device.SetProjectionFlipped(reader.ReadValue<int32_t>() != 0);
        break;
    case kGfxCmd_SetLinearToSRGBWrite:
        device.SetLinearToSRGBWrite(reader.ReadValue<int32_t>() != 0);
        break;
    case kGfxCmd_SetWorldMatrix:
        // The matrix is used where it lies in the stream. That holds because the device call
        // returns before anything else is read or released.
        device.SetWorldMatrix(reader.ReadRecordInPlace<Matrix4x4f>(4));
        break;
    case kGfxCmd_SetViewMatrix:
        device.SetViewMatrix(reader.ReadRecordInPlace<Matrix4x4f>(4));
        break;
    case kGfxCmd_SetProjectionMatrix:
        device.SetProjectionMatrix(reader.ReadRecordInPlace<Matrix4x4f>(4));
        break;
    case kGfxCmd_SetInverseScale:
        device.SetInverseScale(reader.ReadValue<float>());
        break;
    case kGfxCmd_SetNormalizationAndWinding:
    {
        const GfxCmdNormalization record = reader.ReadRecordCopy<GfxCmdNormalization>(4);
        device.SetNormalizationAndWinding(record.normalization, record.oddNegativeScale != 0);
        break;
    }
    case kGfxCmd_SetColor:
    {
        const ColorRGBA color = reader.ReadRecordCopy<ColorRGBA>(4);
        // Only the address of the first component is passed, so this relies on the other
        // components following r in memory.
        device.SetColor(&color.r);
        break;
    }
    case kGfxCmd_SetViewport:
    case kGfxCmd_SetScissorRect:
    {
        // Both commands carry the same rectangle record, and the id alone decides whether it
        // becomes the viewport or the scissor.
        const GfxCmdRect rect = reader.ReadRecordCopy<GfxCmdRect>(4);
        const GfxIntRect value{rect.x, rect.y, rect.width, rect.height};
        if (id == kGfxCmd_SetViewport)
            device.SetViewport(value);
        else
            device.SetScissorRect(value);
        break;
    }
    case kGfxCmd_SetFFLighting:
    {
        const GfxCmdFFLighting record = reader.ReadRecordCopy<GfxCmdFFLighting>(4);
        device.SetFFLighting(record.on != 0, record.separateSpecular != 0, record.colorMaterial);
        break;
    }
    case kGfxCmd_SetMaterial:
    {
        const GfxCmdMaterial& m = reader.ReadRecordInPlace<GfxCmdMaterial>(4);
        device.SetMaterial(m.ambient, m.diffuse, m.specular, m.emissive, m.shininess);
        break;
    }
    case kGfxCmd_SetShadersMainThread:
        RunSetShaders(reader);
        break;
    case kGfxCmd_PatchFogIntoProgram:
    {
        const GfxCmdPatchFog record = reader.ReadRecordCopy<GfxCmdPatchFog>(8);
        const auto* stage = static_cast<const PassStageProgram*>(record.stage);
        // Picks which of the stage's parameter layouts is patched. A mode outside 0 to 3 falls
        // back to layout 0: mode 2 uses layout 2, while -1 and 7 both use layout 0. The device is
        // still given the mode as it was sent.
        const int layoutIndex = record.fogMode < 0 || record.fogMode > 3 ? 0 : record.fogMode;
        if (stage != nullptr && stage->program != nullptr && stage->parameters[layoutIndex] != nullptr)
        {
            // Stands in when the stage has no channel assignments of its own, since the call needs
            // an object to refer to.
            ChannelAssigns unused;
            m_Device.PatchFogIntoProgram(*stage->program, record.fogMode, *stage->parameters[layoutIndex],
                                         stage->channels != nullptr ? *stage->channels : unused);
        }
        // Sent whether or not anything was patched; a caller waiting for the reply would otherwise
        // hang on a missing program or layout.
        m_Reply.Signal();
        break;
    }
    case kGfxCmd_DisplayList_Call:
    {
        // The caller's reference keeps the list alive until it has played.
        auto* list = reinterpret_cast<ThreadedDisplayList*>(static_cast<uintptr_t>(reader.ReadValue<uint64_t>()));
        if (list == nullptr)
            break;
        // The patches follow the list's address in the calling stream, so they must be taken
        // before the next command id is read, and before the recorded commands play. A null list
        // leaves through the break above, so such a call must have no patches behind it.
        list->ApplyStreamPatches(reader);
        PlayDisplayList(*list);
        // The call's reference is dropped with the next release of read room:
        // one atomic change for a run of calls of the list, rather than one
        // per call on the line the caller's references change.
        if (!m_PlayedLists.empty() && m_PlayedLists.back().first == list)
            ++m_PlayedLists.back().second;
        else
            m_PlayedLists.emplace_back(list, 1);
        break;
    }
    case kGfxCmd_VBO_Create:
    {
        // The cell already exists and belongs to the client's buffer; this fills it. The release
        // store lets another thread that loads the pointer with acquire see a fully made buffer.
        auto* slot = reinterpret_cast<std::atomic<VBO*>*>(static_cast<uintptr_t>(reader.ReadValue<uint64_t>()));
        slot->store(device.CreateVBO(), std::memory_order_release);
        break;
    }
    case kGfxCmd_VBO_Destroy:
    {
        // The cell is freed along with the buffer, so this must be the last command in the stream
        // that names the slot, and the client must not read the cell afterwards.
        auto* slot = reinterpret_cast<std::atomic<VBO*>*>(static_cast<uintptr_t>(reader.ReadValue<uint64_t>()));
        device.DeleteVBO(slot->load(std::memory_order_acquire));
        delete slot;
        break;
    }
    case kGfxCmd_VBO_UpdateVertexData:
    {
        VBO* vbo = SlotBuffer(reader.ReadValue<uint64_t>());
        // The buffer pointer in the record is the client's address and serves here only as a sign
        // that bytes follow. It is replaced by the address of the payload on this side; a negative
        // size reads as no bytes.
        VertexBufferData data = reader.ReadRecordCopy<VertexBufferData>(8);
        if (data.buffer != nullptr)
            data.buffer = const_cast<uint8_t*>(reader.ReadPayload(data.bufferSize > 0 ? size_t(data.bufferSize) : 0, m_Scratch));
        // The check comes after the payload has been read, so a missing buffer drops the data but
        // leaves the reader at the next command.
        if (vbo != nullptr)
            vbo->UpdateVertexData(data);
        break;
    }
    case kGfxCmd_VBO_UpdateIndexData:
    {
        VBO* vbo = SlotBuffer(reader.ReadValue<uint64_t>());
        // The stream holds the count, the topology mask and a flag for indices, in that order.
        // Indices are 16-bit, so a count of 36 brings 72 bytes after a nonzero flag.
        IndexBufferData data;
        data.count = reader.ReadValue<int32_t>();
        data.topologyMask = reader.ReadValue<uint32_t>();
        // Without indices the record has no bytes after it; the real buffer is told the count with none.
        if (reader.ReadValue<uint32_t>() != 0)
            data.indices = reinterpret_cast<const uint16_t*>(reader.ReadPayload(2 * size_t(data.count), m_Scratch));
        if (vbo != nullptr)
            vbo->UpdateIndexData(data);
        break;
    }
    case kGfxCmd_VBO_Draw:
    {
        const GfxCmdVBODraw& draw = reader.ReadRecordInPlace<GfxCmdVBODraw>(8);
        if (VBO* vbo = SlotBuffer(draw.slot))
            vbo->DrawVBO(draw.channels, draw.firstIndexByte, draw.indexCount, draw.topology, draw.firstVertex,
                         draw.vertexCount);
        break;
    }
    case kGfxCmd_VBO_DrawCustomIndexed:
    {
        const GfxCmdVBODrawCustom draw = reader.ReadRecordCopy<GfxCmdVBODrawCustom>(8);
        uint32_t bytes = 0;
        // Read ahead of the buffer check, so that the array is consumed even when the slot holds
        // no buffer.
        const uint8_t* indices = reader.ReadCountedChunkedArray(m_Scratch, bytes);
        if (VBO* vbo = SlotBuffer(draw.slot))
            vbo->DrawCustomIndexed(draw.channels, reinterpret_cast<const uint16_t*>(indices), uint32_t(draw.indexCount),
                                   draw.topology, draw.vertexRangeBegin, draw.vertexRangeEnd, draw.vertexCount);
        break;
    }
    case kGfxCmd_VBO_Recreate:
    case kGfxCmd_VBO_LastOperation:
    {
        // Both commands carry just a slot. Despite its general name, the second one does a single
        // thing, which is to mark the buffer as a skinning target.
        VBO* vbo = SlotBuffer(reader.ReadValue<uint64_t>());
        if (vbo != nullptr && id == kGfxCmd_VBO_Recreate)
            vbo->Recreate();
        else if (vbo != nullptr)
            vbo->MarkAsSkinningTarget();
        break;
    }
    case kGfxCmd_VBO_UnmapVertexStream:
    {
        // The client's writes arrive here as bytes: this maps the real stream, copies them in and
        // unmaps it. The record's first value is the stream index, and the bytes are taken before
        // any check can leave the case.
        const GfxCmdVBOStream record = reader.ReadRecordCopy<GfxCmdVBOStream>(8);
        uint32_t bytes = 0;
        const uint8_t* data = reader.ReadCountedChunkedArray(m_Scratch, bytes);
        // A device that lost its context takes the bytes and drops them.
        if (!m_Device.IsValidState())
            break;
        VBO* vbo = SlotBuffer(record.slot);
        VertexStreamData mapped;
        if (vbo == nullptr || record.first < 0 || record.first >= kMaxVertexStreams ||
            !vbo->MapVertexStream(mapped, unsigned(record.first)))
        {
            ErrorString("Failed to map vertex stream!");
            break;
        }
        if (mapped.buffer == nullptr)
            break;
        // The copy is limited by both sides. For 100 vertices of 32 bytes there is room for 3200:
        // an array of 4000 bytes is cut to 3200, and one of 1600 is copied whole, leaving the rest
        // of the stream as it was. The widening to size_t comes before the multiplication so that
        // it cannot overflow 32 bits.
        const size_t room = size_t(mapped.vertexCount) * mapped.stride;
        std::memcpy(mapped.buffer, data, std::min(room, size_t(bytes)));
        vbo->UnmapVertexStream(unsigned(record.first));
        break;
    }
    case kGfxCmd_VBO_SetVertexStreamMode:
    case kGfxCmd_VBO_SetIndicesDynamic:
    {
        // One record shape serves two commands, and its first field changes meaning: a yes or no
        // for the indices, a stream index for the stream mode. An index outside the range of
        // streams is ignored.
        const GfxCmdVBOStream record = reader.ReadRecordCopy<GfxCmdVBOStream>(8);
        VBO* vbo = SlotBuffer(record.slot);
        if (vbo != nullptr && id == kGfxCmd_VBO_SetIndicesDynamic)
            vbo->SetIndicesDynamic(record.first != 0);
        else if (vbo != nullptr && record.first >= 0 && record.first < kMaxVertexStreams)
            vbo->SetVertexStreamMode(unsigned(record.first), record.second);
        break;
    }
    case kGfxCmd_DisableLights:
        device.DisableLights(reader.ReadValue<int32_t>());
        break;
    case kGfxCmd_SetLight:
    {
        // Read in a statement of its own because C++ leaves the order in which arguments are
        // evaluated open. With two reads in one call, the light's data could be read before its
        // index. Other cases keep to one read per call for the same reason.
        const int32_t light = reader.ReadValue<int32_t>();
        device.SetLight(light, reader.ReadRecordCopy<GfxVertexLight>(4));
        break;
    }
    case kGfxCmd_SetAmbient:
        // Sixteen bytes are four floats, passed on where they lie in the stream.
        device.SetAmbient(static_cast<const float*>(reader.ReadRecord(16, 4)));
        break;
    case kGfxCmd_CreateTextureCombiners:
    {
        auto* record = reinterpret_cast<ClientTextureCombiners*>(static_cast<uintptr_t>(reader.ReadValue<uint64_t>()));
        const GfxCmdCreateTextureCombiners r = reader.ReadRecordCopy<GfxCmdCreateTextureCombiners>(4);
        // The stages stay in the client's record and do not travel in the stream, so the client
        // must leave them unchanged until this has run. An empty list is passed as null.
        const void* stages = record->stages.empty() ? nullptr : record->stages.data();
        record->real =
            device.CreateTextureCombiners(r.count, stages, nullptr, r.hasVertexColor != 0, r.usesLighting != 0);
        break;
    }
    case kGfxCmd_DeleteTextureCombiners:
    {
        auto* record = reinterpret_cast<ClientTextureCombiners*>(static_cast<uintptr_t>(reader.ReadValue<uint64_t>()));
        // A create that the device refused leaves a record without valid combiners, so the real
        // object is deleted only if there is one, and the record in either case.
        if (record->real.IsValid())
            device.DeleteTextureCombiners(record->real);
        delete record;
        break;
    }
    case kGfxCmd_SetTextureCombiners:
    {
        auto* record = reinterpret_cast<const ClientTextureCombiners*>(static_cast<uintptr_t>(reader.ReadValue<uint64_t>()));
        // The length of both arrays comes from the record, not from the stream, so the count must
        // still be what it was when the command was written. A count of 2 means two binding
        // records followed by two vectors; a null record means no bytes at all. Both reads happen
        // before validity is checked.
        const int count = record != nullptr ? record->count : 0;
        const auto* bindings = static_cast<const uint8_t*>(reader.ReadRecord(size_t(count) * sizeof(TextureBindingRecord), 8));
        const auto* colors = static_cast<const Vector4f*>(reader.ReadRecord(size_t(count) * sizeof(Vector4f), 4));
        // Combiners the real device refused bind nothing.
        if (record != nullptr && count > 0 && record->real.IsValid())
            m_Device.ApplyPassTexturesThreadable(record->real, bindings, colors);
        break;
    }
    case kGfxCmd_DynVBO_ReleaseChunk:
    {
        // The copies below show the layout: record[1] is the bytes per vertex, record[2] the
        // number of vertices and record[3] the number of indices. The other two values go straight
        // to GetChunk.
        uint32_t record[5];
        std::memcpy(record, reader.ReadRecord(sizeof(record), 4), sizeof(record));
        uint32_t vertexBytes = 0, indexBytes = 0;
        // The data is picked up from the scratch buffers later, so the indices need one of their
        // own: reading them into m_Scratch would overwrite the vertices. An index array is present
        // only when the index count is not zero.
        reader.ReadCountedChunkedArray(m_Scratch, vertexBytes);
        if (record[3] != 0)
            reader.ReadCountedChunkedArray(m_IndexScratch, indexBytes);
        // The chunk is asked for after both arrays have been read, so a refused chunk loses the
        // geometry but not the place in the stream.
        DynamicVBO& dynamic = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        if (!dynamic.GetChunk(record[0], record[2], record[3], int(record[4]), &vertices, record[3] != 0 ? &indices : nullptr))
            break;
        // Copies no more than the chunk holds. With 4 vertices of 24 bytes the limit is 96 bytes,
        // and 6 indices below are limited to 12, even if the arrays in the stream are longer.
        if (vertices != nullptr)
            std::memcpy(vertices, m_Scratch.data(), std::min<size_t>(vertexBytes, size_t(record[2]) * record[1]));
        if (indices != nullptr)
            std::memcpy(indices, m_IndexScratch.data(), std::min<size_t>(indexBytes, 2 * size_t(record[3])));
        dynamic.ReleaseChunk(record[2], record[3]);
        break;
    }
    case kGfxCmd_DynVBO_DrawChunk:
        device.GetDynamicVBO().DrawChunk(reader.ReadRecordCopy<ChannelAssigns>(4));
        break;
    case kGfxCmd_UploadTexture2D:
    {
        const GfxCmdTextureUpload r = reader.ReadRecordCopy<GfxCmdTextureUpload>(8);
        // A negative size counts as zero for the read, and a size of zero or less makes the device
        // see a null pointer in place of an empty payload.
        const uint8_t* data = reader.ReadPayload(size_t(std::max(r.dataSize, 0)), m_Scratch);
        device.UploadTexture2D(TextureID(uint32_t(r.texture)), r.dimension, r.dataSize > 0 ? data : nullptr, r.dataSize,
                               r.values[0], r.values[1], TextureFormat(r.values[2]), r.values[3], uint32_t(r.values[4]),
                               r.values[5], r.values[6], r.values[7]);
        break;
    }
    case kGfxCmd_UploadTextureSubData2D:
    case kGfxCmd_UploadTextureCube:
    case kGfxCmd_UploadTexture3D:
    {
        const GfxCmdTextureUploadOther r = reader.ReadRecordCopy<GfxCmdTextureUploadOther>(8);
        const uint8_t* payload = reader.ReadPayload(size_t(std::max(r.dataSize, 0)), m_Scratch);
        const uint8_t* data = r.dataSize > 0 ? payload : nullptr;
        const TextureID texture(uint32_t(r.texture));
        // The three uploads share one record, but the positions of the values differ. The texture
        // format, for example, is v[5] for a sub-rectangle, v[2] for a cube and v[3] for a volume,
        // so a change to the writer must be matched in the right branch.
        const int32_t* v = r.values;
        if (id == kGfxCmd_UploadTextureSubData2D)
            device.UploadTextureSubData2D(texture, data, r.dataSize, v[0], v[1], v[2], v[3], v[4], TextureFormat(v[5]),
                                          v[6]);
        else if (id == kGfxCmd_UploadTextureCube)
            device.UploadTextureCube(texture, data, r.dataSize, v[0], v[1], TextureFormat(v[2]), v[3], v[4]);
        else
            device.UploadTexture3D(texture, data, r.dataSize, v[0], v[1], v[2], TextureFormat(v[3]), v[4]);
        break;
    }
    case kGfxCmd_DeleteTexture:
        device.DeleteTexture(TextureID(uint32_t(reader.ReadValue<uint64_t>())));
        break;
    case kGfxCmd_DisableScissor:
        device.DisableScissor();
        break;
    case kGfxCmd_SetFog:
        device.SetFog(reader.ReadRecordCopy<GfxFogParams>(4));
        break;
    case kGfxCmd_DisableFog:
        device.DisableFog();
        break;
    case kGfxCmd_SetWireframe:
        device.SetWireframe(reader.ReadValue<int32_t>() != 0);
        break;
    case kGfxCmd_BeginFrame:
        device.BeginFrame();
        break;
    case kGfxCmd_EndFrame:
        device.EndFrame();
        break;
    case kGfxCmd_PresentFrame:
    {
        const GfxCmdPresent present = reader.ReadRecordCopy<GfxCmdPresent>(4);
        // The region's bytes are in the stream only when the flag says so.
        const void* region = present.hasRegion != 0 ? reader.ReadRecord(kGfxPresentRegionBytes, 4) : nullptr;
        device.PresentFrame(region);
        if (present.signalWhenPresented != 0)
        {
            // Counted after the present has returned and before the signal, so a thread woken by
            // the signal finds the new count. The signal is optional per frame.
            m_PresentSignals.fetch_add(1, std::memory_order_release);
            m_Presented.Signal();
        }
        break;
    }
    case kGfxCmd_FinishRendering:
        device.FinishRendering();
        // After a finish the caller finds every call it made played and let go.
        ReleasePlayedLists();
        m_Reply.Signal();
        break;
    case kGfxCmd_InsertCPUFence:
        // Commands run in order, so once another thread loads the count with acquire and finds it
        // has reached N, all commands ahead of the Nth fence have been run here. No one is woken;
        // the count has to be watched.
        m_ReachedFence.fetch_add(1, std::memory_order_release);
        break;
    case kGfxCmd_ImmediateVertex:
    case kGfxCmd_ImmediateNormal:
    case kGfxCmd_ImmediateTexCoordAll:
    {
        // Three floats in each of the three commands; the id decides which attribute they set.
        const float* v = static_cast<const float*>(reader.ReadRecord(12, 4));
        if (id == kGfxCmd_ImmediateVertex)
            device.ImmediateVertex(v[0], v[1], v[2]);
        else if (id == kGfxCmd_ImmediateNormal)
            device.ImmediateNormal(v[0], v[1], v[2]);
        else
            device.ImmediateTexCoordAll(v[0], v[1], v[2]);
        break;
    }
    case kGfxCmd_ImmediateColor:
    {
        const ColorRGBA c = reader.ReadRecordCopy<ColorRGBA>(4);
        device.ImmediateColor(c.r, c.g, c.b, c.a);
        break;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        const GfxCmdImmediateTexCoord t = reader.ReadRecordCopy<GfxCmdImmediateTexCoord>(4);
        device.ImmediateTexCoord(t.unit, t.x, t.y, t.z);
        break;
    }
    case kGfxCmd_ImmediateBegin:
        device.ImmediateBegin(reader.ReadValue<int32_t>());
        break;
    case kGfxCmd_ImmediateEnd:
        device.ImmediateEnd();
        break;
    case kGfxCmd_CaptureScreenshot:
    {
        // The result and the pixels are addresses in the caller's memory, which must stay valid
        // until the reply. The result is written first and the signal sent after it, so a woken
        // caller reads a finished answer.
        const GfxCmdScreenshot r = reader.ReadRecordCopy<GfxCmdScreenshot>(8);
        *r.result = device.CaptureScreenshot(r.left, r.top, r.width, r.height, r.pixels) ? 1 : 0;
        m_Reply.Signal();
        break;
    }
    case kGfxCmd_ReadbackImage:
    {
        const GfxCmdReadbackImage r = reader.ReadRecordCopy<GfxCmdReadbackImage>(8);
        *r.result = device.ReadbackImage(r.image, r.left, r.top, r.width, r.height, r.destX, r.destY) ? 1 : 0;
        m_Reply.Signal();
        break;
    }
    case kGfxCmd_ReadCapabilities:
    {
        // The capability values that follow the leading text fields, in a
        // block of the transfer's fixed size (zeros after the values).
        const GraphicsCapabilities& caps = GetGraphicsCaps();
        const uint8_t* base = reinterpret_cast<const uint8_t*>(&caps);
        const uint8_t* values = reinterpret_cast<const uint8_t*>(&caps.shaderCapsLevel);
        // The size from shaderCapsLevel to the end of the structure. In a structure of 1000 bytes
        // with that field at offset 200 it would be 800. The bytes are copied raw, so the receiver
        // must lay them out by the same structure, and a longer tail than the block is cut off.
        const size_t valueBytes = sizeof(GraphicsCapabilities) - static_cast<size_t>(values - base);
        uint8_t block[GfxCommandStream::kCapabilityBytes] = {};
        std::memcpy(block, values, std::min(valueBytes, sizeof(block)));
        // This answer goes back through the reader as a block of bytes, not through m_Reply.
        reader.AnswerReadBack(block, sizeof(block));
        break;
    }
    case kGfxCmd_SetTexture:
    {
        const GfxCmdSetTexture r = reader.ReadRecordCopy<GfxCmdSetTexture>(8);
        device.SetTexture(r.shaderType, r.unit, r.samplerUnit, TextureID(uint32_t(r.texture)), r.dimension, r.mipBias);
        break;
    }
    case kGfxCmd_SetTextureParams:
    {
        const GfxCmdTextureParams r = reader.ReadRecordCopy<GfxCmdTextureParams>(8);
        device.SetTextureParams(TextureID(uint32_t(r.texture)), r.dimension, r.filter, r.wrap, r.anisoLevel,
                                r.hasMipMaps != 0, r.sRGB != 0);
        break;
    }
    case kGfxCmd_SetTextureTransform:
    {
        const auto& r = reader.ReadRecordInPlace<GfxCmdTextureTransform>(4);
        device.SetTextureTransform(r.unit, r.dimension, r.texGen, r.identity != 0, r.matrix);
        break;
    }
    case kGfxCmd_SetTextureName:
    {
        const GfxCmdTextureName r = reader.ReadRecordCopy<GfxCmdTextureName>(8);
        device.SetTextureName(TextureID(uint32_t(r.texture)), reader.ReadName(r.length));
        break;
    }
    case kGfxCmd_SetMaterialProperties:
    {
        // The first count is for property entries, the second for floats. They start at zero, so a
        // record that cannot be read gives an empty block; negative counts are raised to zero as
        // well.
        int32_t counts[2] = {};
        if (const void* stored = reader.ReadRecord(sizeof(counts), 4))
            std::memcpy(counts, stored, sizeof(counts));
        DevicePropertyBlock block;
        const size_t entries = size_t(std::max(counts[0], 0));
        const size_t values = size_t(std::max(counts[1], 0));
        block.entries.resize(entries);
        block.values.resize(values);
        // Entries come first and the floats behind them, both copied into the block's own storage.
        // With counts 2 and 20, two entries are read and then 80 bytes of floats. A read that
        // returns nothing leaves the zeros from the resize.
        const void* entryBytes = reader.ReadRecord(entries * sizeof(MaterialPropertyEntry), 4);
        if (entries != 0 && entryBytes != nullptr)
            std::memcpy(block.entries.data(), entryBytes, entries * sizeof(MaterialPropertyEntry));
        const void* valueBytes = reader.ReadRecord(values * sizeof(float), 4);
        if (values != 0 && valueBytes != nullptr)
            std::memcpy(block.values.data(), valueBytes, values * sizeof(float));
        device.SetMaterialProperties(block);
        break;
    }
    case kGfxCmd_BeginSkinning:
        BeginSkinning(reader.ReadValue<int32_t>());
        break;
    case kGfxCmd_SkinMesh:
        SkinMesh(reader);
        break;
    case kGfxCmd_EndSkinning:
        EndSkinning();
        break;
    case kGfxCmd_DeleteGPUSkinningInfo:
        device.DeleteGPUSkinningInfo(reinterpret_cast<GPUSkinningInfo*>(reader.ReadValue<uint64_t>()));
        break;
    case kGfxCmd_SkinOnGPU:
    {
        auto* info = reinterpret_cast<GPUSkinningInfo*>(reader.ReadValue<uint64_t>());
        VBO* destination = SlotBuffer(reader.ReadValue<uint64_t>());
        // Read before the check for a null info, as leaving first would strand this byte in the
        // stream.
        const bool last = GfxWorkerReadFlagByte(reader);
        if (info == nullptr)
            break;
        // The destination is resolved here, since its cell may have been filled only by an earlier
        // command in this stream. It can be null.
        info->SetDestVBO(destination);
        device.SkinOnGPU(info, last);
        break;
    }
    case kGfxCmd_UpdateSkinSourceData:
    {
        // Only addresses are sent for the vertices and influences, so the client's arrays must
        // still be in place when this runs.
        auto* info = reinterpret_cast<GPUSkinningInfo*>(reader.ReadValue<uint64_t>());
        const auto* vertices = reinterpret_cast<const void*>(reader.ReadValue<uint64_t>());
        const auto* influences = reinterpret_cast<const void*>(reader.ReadValue<uint64_t>());
        const bool dirty = GfxWorkerReadFlagByte(reader);
        device.UpdateSkinSourceData(info, vertices, influences, dirty);
        break;
    }
    case kGfxCmd_UpdateSkinBonePoses:
    {
        auto* info = reinterpret_cast<GPUSkinningInfo*>(reader.ReadValue<uint64_t>());
        // A negative count becomes zero, for the read and for the device alike. Matrices are 64
        // bytes each, so 30 bones take 1920 bytes.
        const int32_t count = std::max(reader.ReadValue<int32_t>(), 0);
        const void* poses = reader.ReadRecord(size_t(count) * sizeof(Matrix4x4f), 4);
        device.UpdateSkinBonePoses(info, count, static_cast<const Matrix4x4f*>(poses));
        break;
    }
    case kGfxCmd_BeginStaticBatching:
    {
        const ChannelAssigns channels = reader.ReadRecordCopy<ChannelAssigns>(4);
        device.BeginStaticBatching(channels, reader.ReadValue<int32_t>());
        break;
    }
    case kGfxCmd_StaticBatchMesh:
    {
        const GfxCmdStaticBatchMesh r = reader.ReadRecordCopy<GfxCmdStaticBatchMesh>(4);
        const uint8_t* indices = reader.ReadPayload(r.indexCount * sizeof(uint16_t), m_IndexScratch);
        // A null payload is normal for a mesh without indices, but with a count above zero it
        // means the data could not be read, and the mesh is left out of the batch.
        if (indices != nullptr || r.indexCount == 0)
            device.StaticBatchMesh(r.firstVertex, r.vertexCount, reinterpret_cast<const uint16_t*>(indices), 0,
                                   r.indexCount);
        break;
    }
    case kGfxCmd_EndStaticBatching:
    {
        const GfxCmdEndStaticBatching r = reader.ReadRecordCopy<GfxCmdEndStaticBatching>(8);
        Matrix4x4f matrix;
        std::memcpy(matrix.GetPtr(), r.matrix, sizeof(r.matrix));
        if (VBO* vbo = SlotBuffer(r.slot))
            device.EndStaticBatching(*vbo, matrix, r.transformType);
        break;
    }
    case kGfxCmd_BeginDynamicBatching:
    {
        const ChannelAssigns channels = reader.ReadRecordCopy<ChannelAssigns>(4);
        const GfxCmdBeginDynamicBatching r = reader.ReadRecordCopy<GfxCmdBeginDynamicBatching>(4);
        device.BeginDynamicBatching(channels, r.channelMask, r.maxVertices, r.maxIndices, r.primitiveType);
        break;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        // Not const, because the vertex description still holds the client's buffer address and
        // size. Both are overwritten below with those of the payload as it lies on this side.
        GfxCmdDynamicBatchMesh r = reader.ReadRecordCopy<GfxCmdDynamicBatchMesh>(8);
        const uint8_t* vertices = reader.ReadPayload(r.bufferBytes, m_Scratch);
        // Vertices and indices are in use at the same time in the call below, so each payload has
        // its own scratch buffer.
        const uint8_t* indices = reader.ReadPayload(r.indexCount * sizeof(uint16_t), m_IndexScratch);
        r.vertices.buffer = const_cast<uint8_t*>(vertices);
        r.vertices.bufferSize = vertices != nullptr ? int32_t(r.bufferBytes) : 0;
        if (vertices != nullptr && (indices != nullptr || r.indexCount == 0))
            device.DynamicBatchMesh(r.vertices, r.firstVertex, r.vertexCount, reinterpret_cast<const uint16_t*>(indices),
                                    0, r.indexCount);
        break;
    }
    case kGfxCmd_DynamicBatchSprite:
    {
        const GfxCmdDynamicBatchSprite r = reader.ReadRecordCopy<GfxCmdDynamicBatchSprite>(8);
        // A stride of zero marks the second kind of sprite source, whose vertices have the fixed
        // size kSpriteSourceVertexSize. Four vertices with a stride of 24 take 96 bytes; with a
        // stride of zero they take four times the fixed size.
        const uint32_t vertexBytes = r.vertexCount * (r.stride != 0 ? r.stride : uint32_t(kSpriteSourceVertexSize));
        const uint8_t* vertices = reader.ReadPayload(vertexBytes, m_Scratch);
        const uint8_t* indices = reader.ReadPayload(r.indexCount * sizeof(uint16_t), m_IndexScratch);
        Matrix4x4f matrix;
        std::memcpy(matrix.GetPtr(), r.matrix, sizeof(r.matrix));
        const auto* indexData = reinterpret_cast<const uint16_t*>(indices);
        // The stride also picks the overload: sources with a stride of their own are passed with
        // it, the fixed kind with one packed colour for the sprite instead.
        if (r.stride != 0)
            device.DynamicBatchSprite(matrix, vertices, r.vertexCount, r.stride, indexData, r.indexCount);
        else
            device.DynamicBatchSprite(matrix, vertices, r.vertexCount, indexData, r.indexCount, r.packedColor);
        break;
    }
    case kGfxCmd_EndDynamicBatching:
        device.EndDynamicBatching(reader.ReadValue<int32_t>());
        break;
    case kGfxCmd_AddBatchingStats:
    {
        int32_t values[3] = {};
        if (const void* stored = reader.ReadRecord(sizeof(values), 4))
            std::memcpy(values, stored, sizeof(values));
        device.AddBatchingStats(values[0], values[1], values[2]);
        break;
    }
    case kGfxCmd_CreateRenderColorSurface:
    {
        // The surface's address in the client's record stays null until this runs; later commands
        // in the stream reach the real surface through the record.
        auto* record = reinterpret_cast<ClientRenderSurface*>(reader.ReadValue<uint64_t>());
        const GfxCmdColorSurface r = reader.ReadRecordCopy<GfxCmdColorSurface>(8);
        record->real = device.CreateRenderColorSurface(TextureID(uint32_t(r.texture)), r.width, r.height, r.samples,
                                                       r.depthSlices, r.dimension, r.format, r.flags);
        break;
    }
    case kGfxCmd_CreateRenderDepthSurface:
    {
        auto* record = reinterpret_cast<ClientRenderSurface*>(reader.ReadValue<uint64_t>());
        const GfxCmdDepthSurface r = reader.ReadRecordCopy<GfxCmdDepthSurface>(8);
        record->real = device.CreateRenderDepthSurface(TextureID(uint32_t(r.texture)), r.width, r.height, r.samples,
                                                       r.dimension, r.depthFormat, r.flags);
        break;
    }
    case kGfxCmd_DestroyRenderSurface:
    {
        // The client's record goes away even if no real surface was ever made for it, so no
        // command after this one may name it.
        auto* record = reinterpret_cast<ClientRenderSurface*>(reader.ReadValue<uint64_t>());
        RenderSurfaceHandle real = record->real;
        if (real != nullptr)
            device.DestroyRenderSurface(real);
        delete record;
        break;
    }
    case kGfxCmd_DiscardContents:
    {
        RenderSurfaceHandle real = GfxClientRealSurface(SurfaceRecord(reader.ReadValue<uint64_t>()));
        device.DiscardContents(real);
        break;
    }
    case kGfxCmd_SetRenderTargets:
    case kGfxCmd_SetRenderTargetsWithFlags:
    {
        const GfxCmdRenderTargets r = reader.ReadRecordCopy<GfxCmdRenderTargets>(8);
        // The flags are in the stream only for the second command, so the id must be checked
        // before reading them.
        const uint32_t flags = id == kGfxCmd_SetRenderTargetsWithFlags ? reader.ReadValue<uint32_t>() : 0;
        // A null record, or one whose surface is null, is the back buffer.
        const int count = std::clamp(r.count, 0, 4);
        // Sized for the upper limit of the clamp above: a count of 6 is treated as 4 and a
        // negative one as 0. With 0 no colour surface is looked up, but the depth surface still
        // is.
        RenderSurfaceHandle colors[4] = {};
        for (int i = 0; i < count; ++i)
        {
            colors[i] = GfxClientRealSurface(SurfaceRecord(r.colors[i]));
            if (colors[i] == nullptr)
                colors[i] = device.GetBackBufferColorSurface();
        }
        RenderSurfaceHandle depth = GfxClientRealSurface(SurfaceRecord(r.depth));
        if (depth == nullptr)
            depth = device.GetBackBufferDepthSurface();
        if (id == kGfxCmd_SetRenderTargetsWithFlags)
            device.SetRenderTargetsWithFlags(count, colors, depth, r.mipLevel, r.cubeFace, flags);
        else
            device.SetRenderTargets(count, colors, depth, r.mipLevel, r.cubeFace);
        break;
    }
    case kGfxCmd_ResolveColorSurface:
    {
        // Two statements keep the order of the reads fixed; as arguments of one call, source and
        // destination could change places.
        RenderSurfaceHandle source = GfxClientRealSurface(SurfaceRecord(reader.ReadValue<uint64_t>()));
        RenderSurfaceHandle destination = GfxClientRealSurface(SurfaceRecord(reader.ReadValue<uint64_t>()));
        device.ResolveColorSurface(source, destination);
        break;
    }
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        const GfxCmdSurfacePair r = reader.ReadRecordCopy<GfxCmdSurfacePair>(8);
        device.ResolveDepthIntoTexture(GfxClientRealSurface(SurfaceRecord(r.color)),
                                       GfxClientRealSurface(SurfaceRecord(r.depth)));
        break;
    }
    case kGfxCmd_SetSurfaceHints:
    {
        const GfxCmdSurfaceHints r = reader.ReadRecordCopy<GfxCmdSurfaceHints>(8);
        device.SetSurfaceHints(GfxClientRealSurface(SurfaceRecord(r.surface)), r.hint, r.value);
        break;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        const GfxCmdGrab r = reader.ReadRecordCopy<GfxCmdGrab>(8);
        device.GrabIntoRenderTexture(GfxClientRealSurface(SurfaceRecord(r.color)),
                                     GfxClientRealSurface(SurfaceRecord(r.depth)), r.x, r.y, r.width, r.height);
        break;
    }
    case kGfxCmd_StoreIntegerSetting:
        device.StoreIntegerSetting(reader.ReadValue<int32_t>());
        break;
    case kGfxCmd_CreateGpuProgram:
    {
        // The source, status and result are addresses in the caller's memory and must stay valid
        // until the reply. The status is written during the call and the program's pointer after
        // it.
        const GfxCmdCreateGpuProgram r = reader.ReadRecordCopy<GfxCmdCreateGpuProgram>(8);
        GpuProgram* program =
            device.CreateGpuProgram(r.source, *static_cast<GpuProgramCreateStatus*>(r.status));
        *static_cast<GpuProgram**>(r.result) = program;
        // Keeps the status and the pointer from becoming visible later than the reply, so a
        // waiting caller finds both in place.
        std::atomic_thread_fence(std::memory_order_release);
        m_Reply.Signal();
        reader.Release();
        break;
    }
    case kGfxCmd_DestroySubProgram:
        device.DestroySubProgram(reinterpret_cast<void*>(static_cast<uintptr_t>(reader.ReadValue<uint64_t>())));
        break;
    case kGfxCmd_RegisterConstantBuffer:
    {
        const int32_t name = reader.ReadValue<int32_t>();
        const int32_t size = reader.ReadValue<int32_t>();
        device.RegisterConstantBuffer(name, size, nullptr);
        break;
    }
    case kGfxCmd_SyncQueryPair:
    {
        const GfxCmdSyncQueryPair r = reader.ReadRecordCopy<GfxCmdSyncQueryPair>(8);
        device.SyncQueryPair(r.result[0], r.result[1]);
        reader.Release();
        m_Reply.Signal();
        break;
    }
    case kGfxCmd_SendDataRegion:
    {
        const GfxCmdDataRegion r = reader.ReadRecordCopy<GfxCmdDataRegion>(8);
        // Bytes follow only when the flag is set and the size is above zero. In other cases the
        // device is still called, with a null pointer and a size of zero.
        const bool hasBytes = r.hasData != 0 && r.size > 0;
        const uint8_t* data = hasBytes ? reader.ReadPayload(size_t(r.size), m_Scratch) : nullptr;
        device.SendDataRegion(data, hasBytes ? r.size : 0);
        reader.Release();
        break;
    }
    case kGfxCmd_ForwardedHook:
    {
        // The reply comes after the hook has returned, so a caller that waits can hand over the
        // address of its own data without a copy.
        const GfxCmdForwardedHook r = reader.ReadRecordCopy<GfxCmdForwardedHook>(8);
        device.ForwardedHook(r.kind, r.data);
        m_Reply.Signal();
        break;
    }
    case kGfxCmd_ResetFrameStats:
        device.ResetFrameStats();
        break;
    case kGfxCmd_BeginFrameStats:
        device.GetStats().BeginTimer();
        // Taken at the start of the frame as the base for EndFrameStats, because the stream's
        // stall time keeps adding up across frames.
        m_StallAtFrameStart = reader.Stream().ReaderStallSeconds();
        break;
    case kGfxCmd_EndFrameStats:
    {
        GfxDeviceStats& stats = device.GetStats();
        stats.EndRenderThreadTimer();
        // The time spent waiting for the client is not render work and is taken out. If the timer
        // gives 0.016 and the stall total went from 2.000 to 2.006, the frame counts as 0.010. The
        // floor of zero covers a stall measured as longer than the frame.
        const double stalled = reader.Stream().ReaderStallSeconds() - m_StallAtFrameStart;
        stats.renderThreadTime = std::max(0.0F, stats.renderThreadTime - static_cast<float>(stalled));
        break;
    }
    case kGfxCmd_GetFrameStats:
        device.GetFrameStats();
        break;
    case kGfxCmd_SynchronizeStats:
        device.SynchronizeStats();
        break;
    case kGfxCmd_StatsHook:
    {
        GfxDeviceStats& stats = device.GetStats();
        // Held across the update and the copy, so CopyStats on another thread sees either the old
        // set of counters or the new one.
        std::lock_guard<std::mutex> lock(m_StatsLock);
        stats.Update();
        m_StatsCopy.CopyDeviceCounters(stats);
        break;
    }
    case kGfxCmd_RunPluginRenderCallbacks:
        device.RunPluginRenderCallbacks(reader.ReadValue<int32_t>());
        break;
    case kGfxCmd_WriteBufferData:
    {
        // Here id is the buffer's and hides the command id of the same name. It travels as 64 bits
        // and is narrowed by way of a signed type, so that a negative id such as -1 comes out as
        // -1 again.
        const int id = int(int64_t(reader.ReadValue<uint64_t>()));
        const size_t bytes = size_t(reader.ReadValue<uint64_t>());
        // The length was read as an operand of its own just before, unlike the counted arrays used
        // for buffers, which bring their length with them.
        const uint8_t* data = reader.ReadChunkedArray(bytes, m_Scratch);
        device.WriteBufferData(id, data, int(bytes));
        break;
    }
    case kGfxCmd_ReadBufferData:
    {
        const int id = int(int64_t(reader.ReadValue<uint64_t>()));
        const int size = int(int64_t(reader.ReadValue<uint64_t>()));
        // The destination is the caller's memory. The data must be there before the fence and the
        // reply, so the caller may read it once woken and must keep it alive until then.
        void* destination = reinterpret_cast<void*>(uintptr_t(reader.ReadValue<uint64_t>()));
        device.ReadBufferData(id, destination, size);
        reader.Release();
        std::atomic_thread_fence(std::memory_order_release);
        m_Reply.Signal();
        break;
    }
    case kGfxCmd_CopyBufferCounter:
    {
        const int source = int(int64_t(reader.ReadValue<uint64_t>()));
        const int destination = int(int64_t(reader.ReadValue<uint64_t>()));
        device.CopyBufferCounter(source, destination, reader.ReadValue<int32_t>());
        break;
    }
    case kGfxCmd_BindOutputTexture:
    {
        const int index = reader.ReadValue<int32_t>();
        device.BindOutputTexture(index, TextureID(uint32_t(reader.ReadValue<uint64_t>())));
        break;
    }
    case kGfxCmd_BindOutputBuffer:
    {
        const int index = reader.ReadValue<int32_t>();
        device.BindOutputBuffer(index, int(int64_t(reader.ReadValue<uint64_t>())));
        break;
    }
    case kGfxCmd_ClearOutputBindings:
        device.ClearOutputBindings();
        break;
    case kGfxCmd_CreateComputeProgram:
    {
        auto* box = reinterpret_cast<ClientComputeProgram*>(uintptr_t(reader.ReadValue<uint64_t>()));
        const size_t bytes = size_t(reader.ReadValue<uint64_t>());
        // The code may lie in m_Scratch, which the next array read uses again, so these bytes are
        // good only for the call below.
        const uint8_t* code = reader.ReadChunkedArray(bytes, m_Scratch);
        box->real = device.CreateComputeProgram(code, bytes);
        break;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        // The real program and the client's box go together, so later commands must not name the
        // box. It is read without a check and may not be null.
        auto* box = reinterpret_cast<ClientComputeProgram*>(uintptr_t(reader.ReadValue<uint64_t>()));
        device.DestroyComputeProgram(box->real);
        delete box;
        break;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    {
        // Clamped to the size of the arrays that follow. The sizes are collected first, the device
        // then makes the whole group in one call, and the ids are written back to the records in
        // the same order. Records may not be null here, as their sizes are read.
        const int count = std::clamp(reader.ReadValue<int32_t>(), 0, kMaxComputeBuffers);
        ClientComputeConstantBuffer* records[kMaxComputeBuffers] = {};
        uint32_t sizes[kMaxComputeBuffers] = {};
        ComputeBufferHandle ids[kMaxComputeBuffers] = {};
        for (int i = 0; i < count; ++i)
        {
            records[i] = reinterpret_cast<ClientComputeConstantBuffer*>(uintptr_t(reader.ReadValue<uint64_t>()));
            sizes[i] = records[i]->size;
        }
        device.CreateComputeConstantBuffers(count, sizes, ids);
        for (int i = 0; i < count; ++i)
            records[i]->real = ids[i];
        reader.Release();
        break;
    }
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        const int count = std::clamp(reader.ReadValue<int32_t>(), 0, kMaxComputeBuffers);
        ComputeBufferHandle ids[kMaxComputeBuffers] = {};
        for (int i = 0; i < count; ++i)
        {
            // Null records are allowed and leave their id at zero. The record can be deleted
            // before the device call because its id has already been copied.
            auto* record = reinterpret_cast<ClientComputeConstantBuffer*>(uintptr_t(reader.ReadValue<uint64_t>()));
            if (record != nullptr)
                ids[i] = record->real;
            delete record;
        }
        device.DestroyComputeConstantBuffers(count, ids);
        reader.Release();
        break;
    }
    case kGfxCmd_CreateBuffer:
    {
        const int bufferId = int(int64_t(reader.ReadValue<uint64_t>()));
        const int count = int(int64_t(reader.ReadValue<uint64_t>()));
        const int stride = int(int64_t(reader.ReadValue<uint64_t>()));
        device.CreateBuffer(bufferId, count, stride, uint32_t(reader.ReadValue<int32_t>()));
        break;
    }
    case kGfxCmd_DestroyBuffer:
        device.DestroyBuffer(int(int64_t(reader.ReadValue<uint64_t>())));
        break;
    case kGfxCmd_UpdateComputeConstantBuffers:
    {
        const int count = std::clamp(reader.ReadValue<int32_t>(), 0, kMaxComputeBuffers);
        const uint32_t dirtyMask = uint32_t(reader.ReadValue<int32_t>());
        ComputeBufferHandle ids[kMaxComputeBuffers] = {};
        uint32_t sizes[kMaxComputeBuffers] = {}, offsets[kMaxComputeBuffers] = {};
        int bindPoints[kMaxComputeBuffers] = {};
        // Four values per buffer, in this order: record address, size, offset and bind point. The
        // data for the whole group follows the loop as one block, with its length in front.
        for (int i = 0; i < count; ++i)
        {
            const auto* record =
                reinterpret_cast<const ClientComputeConstantBuffer*>(uintptr_t(reader.ReadValue<uint64_t>()));
            // Looked up at playback, so a buffer whose create command came earlier in the stream
            // already has its real id.
            ids[i] = record != nullptr ? record->real : 0;
            sizes[i] = uint32_t(reader.ReadValue<int32_t>());
            offsets[i] = uint32_t(reader.ReadValue<int32_t>());
            bindPoints[i] = reader.ReadValue<int32_t>();
        }
        const size_t bytes = size_t(reader.ReadValue<uint64_t>());
        const uint8_t* data = reader.ReadChunkedArray(bytes, m_Scratch);
        device.UpdateComputeConstantBuffers(count, ids, dirtyMask, data, bytes, sizes, offsets, bindPoints);
        reader.Release();
        break;
    }
    case kGfxCmd_UpdateComputeResources:
    {
        // Four runs in a fixed order: textures, samplers, inputs and outputs. Each has its own
        // count in front, limited to the size of the arrays, and a count of zero takes no further
        // values from the stream.
        ComputeResourceBindings bindings;
        bindings.textureCount = std::clamp(reader.ReadValue<int32_t>(), 0, kMaxComputeBuffers);
        for (int i = 0; i < bindings.textureCount; ++i)
        {
            bindings.textures[i] = intptr_t(reader.ReadValue<uint64_t>());
            bindings.textureBindPoints[i] = reader.ReadValue<int32_t>();
        }
        bindings.samplerCount = std::clamp(reader.ReadValue<int32_t>(), 0, kMaxComputeBuffers);
        for (int i = 0; i < bindings.samplerCount; ++i)
            bindings.samplers[i] = reader.ReadValue<int32_t>();
        bindings.inputCount = std::clamp(reader.ReadValue<int32_t>(), 0, kMaxComputeBuffers);
        for (int i = 0; i < bindings.inputCount; ++i)
        {
            bindings.inputBuffers[i] = intptr_t(reader.ReadValue<uint64_t>());
            bindings.inputBindPoints[i] = reader.ReadValue<int32_t>();
        }
        bindings.outputCount = std::clamp(reader.ReadValue<int32_t>(), 0, kMaxComputeBuffers);
        for (int i = 0; i < bindings.outputCount; ++i)
        {
            // An output has two 64-bit values ahead of its bind point, where a texture or an input
            // has one.
            bindings.outputBuffers[i] = intptr_t(reader.ReadValue<uint64_t>());
            bindings.outputSecondValues[i] = intptr_t(reader.ReadValue<uint64_t>());
            bindings.outputBindPoints[i] = reader.ReadValue<int32_t>();
        }
        device.UpdateComputeResources(bindings);
        reader.Release();
        break;
    }
    case kGfxCmd_DispatchComputeProgram:
    {
        const auto* box = reinterpret_cast<const ClientComputeProgram*>(uintptr_t(reader.ReadValue<uint64_t>()));
        // Two of the three sizes are read into variables and the last one inside the call, which
        // fixes their order in the stream.
        const int x = reader.ReadValue<int32_t>();
        const int y = reader.ReadValue<int32_t>();
        device.DispatchComputeProgram(box->real, x, y, reader.ReadValue<int32_t>());
        break;
    }
    case kGfxCmd_DrawWithoutGeometry:
    {
        const int primitiveType = reader.ReadValue<int32_t>();
        const int vertexCount = reader.ReadValue<int32_t>();
        device.DrawWithoutGeometry(primitiveType, vertexCount, reader.ReadValue<int32_t>());
        break;
    }
    case kGfxCmd_DrawWithoutGeometryIndirect:
    {
        const int primitiveType = reader.ReadValue<int32_t>();
        const int bufferId = int(int64_t(reader.ReadValue<uint64_t>()));
        device.DrawWithoutGeometryIndirect(primitiveType, bufferId, reader.ReadValue<int32_t>());
        break;
    }
    case kGfxCmd_SetStereoTarget:
        device.SetStereoTarget(reader.ReadValue<int32_t>());
        break;
    case kGfxCmd_SetDisplayTarget:
        device.SetDisplayTarget(reader.ReadValue<int32_t>());
        break;
    // Named from the client's side: when the client acquires, this thread releases. The reply
    // comes after the release, so the client does not take the context while it is still held
    // here.
    case kGfxCmd_AcquireThreadOwnership:
        // The client takes the context: let go of it first.
        m_Device.ReleaseThreadOwnership();
        m_Reply.Signal();
        break;
    // The reverse of the command above: the client has let go, and this thread takes the context
    // back before replying.
    case kGfxCmd_ReleaseThreadOwnership:
        m_Device.AcquireThreadOwnership();
        m_Reply.Signal();
        break;
    // Returning false makes RunCommands give back the read room, drop the references of played
    // lists and end. That happens after this reply, so the stream and the device must be kept
    // until Join returns, not just until the reply arrives.
    case kGfxCmd_Quit:
        m_Device.ReleaseThreadOwnership();
        m_Reply.Signal();
        return false;
    default:
        // m_LastCommand still holds the command before this one, which helps to find a case that
        // read too many or too few operands. The loop carries on afterwards.
        ErrorString(FormatString("Gfx command not handled: %d (Last command: %d)", static_cast<int>(id),
                                 static_cast<int>(m_LastCommand)));
        break;
    }
    return true;
}
