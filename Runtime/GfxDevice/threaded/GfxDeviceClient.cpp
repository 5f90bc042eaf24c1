/*
 * Offers the graphics device interface to the calling thread and turns its calls into commands in
 * a stream, or into direct calls on a wrapped real device. The switch is m_Serializing: it is on
 * while a worker owns the context or a display list records, and off while this thread has the
 * device. m_Writer follows the current target, which is the ring or, between BeginRecording and
 * EndRecording, the growable stream of context 1; m_RingWriter stays on the ring, so calls that
 * need an answer at once can pass a recording by. State that callers read back is mirrored here,
 * since the render thread runs behind. Surfaces, combiners, states and compute objects are client
 * records whose address travels in commands and whose real object is filled in by the side that
 * executes them. Ownership changes, replies, fences and presents are the points where the two
 * threads meet.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/BatchCopy.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RasterStatePool.h"
#include "Runtime/GfxDevice/TextureStageRecord.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfacesGLES20.h"
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"

// A call the stream does not carry: straight to the real device, holding it.
namespace
{
// What a call that needs the real device gives on a client without one.
template <class Result>
Result GfxClientWithoutDevice()
{
    // The call fails softly: an error is logged and the caller gets a value-initialised result, so
    // a pointer comes back null, a bool false and a number 0. Callers that already handle those
    // values need no test of their own for a missing device.
    ErrorString("GfxDevice: the device client has no real device for this call");
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_reference_v<Result>)
    {
        // A reference needs an object that outlives the call, so one static object per result type
        // stands behind it. It is shared by the callers that get this result type, so whatever is
        // written through the reference is still there for the next one.
        static std::remove_cv_t<std::remove_reference_t<Result>> kNone{};
        return kNone;
    }
    else
        return Result{};
}
} // namespace

// A query (a const operation) leaves a recording as it was.
#define GFX_CLIENT_DIRECT(call)                                                                      \
    do                                                                                               \
    {                                                                                                \
        if (m_Real == nullptr)                                                                       \
            return GfxClientWithoutDevice<decltype(m_Real->call)>();                                 \
        DirectScope direct(*this, !std::is_const<std::remove_pointer_t<decltype(this)>>::value);     \
        return m_Real->call;                                                                         \
    } while (0)

// The render thread itself may reach the client while it plays a command
// (a sub-program it destroys gives its program back to the active device):
// it holds the context already, and waiting for its own reply would never
// end, so its calls go straight to the real device.
GfxDeviceClient::DirectScope::DirectScope(const GfxDeviceClient& client, bool changesState)
    : m_Client(const_cast<GfxDeviceClient&>(client)),
      m_Holds(client.m_Worker == nullptr || !client.m_Worker->IsCurrentThread())
{
    // The destructor tests the same flag, so a scope that took nothing also gives nothing back.
    if (!m_Holds)
        return;
    // A change made straight on the device is not in the recorded stream, and a later replay would
    // lack it. The recording is therefore marked as one to play once; const queries pass false
    // here and leave it cacheable.
    if (changesState)
        m_Client.NoteDirectCallWhileRecording();
    // Scopes may nest: the client counts the holds, and the outermost one alone makes the worker
    // give up the context.
    m_Client.AcquireThreadOwnership();
}

// The direct-call macro returns the device's result from inside the scope, so the call has
// finished before this runs and this thread still holds the context for its whole length.
GfxDeviceClient::DirectScope::~DirectScope()
{
    if (m_Holds)
        m_Client.ReleaseThreadOwnership();
}

// Wraps an existing device, which must not be null, and takes it over: the destructor deletes it
// unless DetachRealDevice has handed it back. The mirrors are seeded from the device while this
// thread can still read it, before a worker exists. Unthreaded, m_Serializing starts false, so
// nothing is written to a stream until a recording begins.
GfxDeviceClient::GfxDeviceClient(GfxThreadableDevice* realDevice, bool threaded, uint32_t bufferSize)
    : m_Real(realDevice), m_Threaded(threaded), m_Writer(std::make_unique<GfxCommandWriter>()),
      m_RingWriter(std::make_unique<GfxCommandWriter>()), m_Serializing(threaded)
{
    // Lists can be recorded without a worker too, so the recording context gets its growable
    // stream before the unthreaded constructor returns early.
    m_Contexts[1].stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
    m_Renderer = m_Real->GetRenderer();
    m_UsesOpenGLTextureCoords = m_Real->UsesOpenGLTextureCoords();
    m_UsesHalfTexelOffset = m_Real->UsesHalfTexelOffset();
    m_FlipRectsOnlyWithFlippedProjection = m_Real->FlipsRectsOnlyWithFlippedProjection();
    m_ProjectionFlipped = m_Real->IsProjectionFlipped();
    InstallBackBufferRecords();
    TakeBackBufferSize();
    m_Viewport = m_Real->GetViewport();
    m_ScissorEnabled = m_Real->IsScissorEnabled();
    m_ScissorRect = m_Real->GetScissorRect();
    m_Wireframe = m_Real->GetWireframe();
    m_SRGBWrite = m_Real->GetLinearToSRGBWrite();
    m_WorldMatrix = m_Real->GetWorldMatrix();
    m_ViewMatrix = m_Real->GetViewMatrix();
    m_ProjectionMatrix = m_Real->GetProjectionMatrix();
    m_DeviceProjectionMatrix = m_Real->GetDeviceProjectionMatrix();
    if (!m_Threaded)
        return;
    // A bufferSize of 0 selects the default ring size.
    m_Stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing,
                         bufferSize != 0 ? bufferSize : uint32_t(CommandStreamBuffer::kDefaultRingSize));
    // Both writers feed the same ring here. They part while a list records: m_Writer is then
    // pointed at the recording stream and m_RingWriter stays where it is.
    m_Writer->SetStream(m_Stream, false);
    m_RingWriter->SetStream(m_Stream, false);
    // Exists only beside a worker. StopWorker drops it again, and GetDynamicVBO then falls back to
    // the real device's own.
    m_DynamicVBO = std::make_unique<ThreadedDynamicVBO>(*this);
    // One context is current on one thread at a time: let go of it before
    // the worker takes it.
    m_Real->ReleaseThreadOwnership();
    m_Worker = std::make_unique<GfxDeviceWorker>(*m_Real, m_Stream);
    m_Worker->Start();
}

// Builds a client with neither a real device nor a worker: its commands go into the ring for a
// consumer outside the client. It counts as threaded and serializing, so state calls are written
// as usual, while calls that need the device itself go through GfxClientWithoutDevice. With
// nothing to read the mirrors from, the renderer and the coordinate conventions are set to fixed
// values.
GfxDeviceClient::GfxDeviceClient(uint32_t bufferSize)
    : m_Real(nullptr), m_Threaded(true), m_Writer(std::make_unique<GfxCommandWriter>()),
      m_RingWriter(std::make_unique<GfxCommandWriter>()), m_Serializing(true)
{
    m_Contexts[1].stream.CreateOwned(CommandStreamBuffer::kModeGrowable, 0);
    m_Renderer = kGfxRendererNull;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_IntegerSetting = 1;
    InstallBackBufferRecords();
    m_Stream.CreateOwned(CommandStreamBuffer::kModeThreadedRing,
                         bufferSize != 0 ? bufferSize : uint32_t(CommandStreamBuffer::kDefaultRingSize));
    m_Writer->SetStream(m_Stream, false);
    m_RingWriter->SetStream(m_Stream, false);
}

// The display sets the real back buffer's size when it makes its surfaces
// again (a resize, a rotation), on this thread: the client's records follow
// at the next frame.
void GfxDeviceClient::TakeBackBufferSize()
{
    // With no device to ask, the back-buffer records keep the size they have.
    if (m_Real == nullptr)
        return;
    // The colour surface's size goes into both records, so the client's back-buffer colour and
    // depth agree by construction, whatever the depth surface itself says.
    if (const RenderSurfaceBase* back = m_Real->GetBackBufferColorSurface())
    {
        m_BackColorRecord.width = m_BackDepthRecord.width = back->width;
        m_BackColorRecord.height = m_BackDepthRecord.height = back->height;
    }
}

// The two back-buffer records are members of the client rather than heap objects. The backBuffer
// mark is what makes DestroyRenderSurface leave them alone, and installing them also makes the
// back buffer the active target before any frame has begun.
void GfxDeviceClient::InstallBackBufferRecords()
{
    m_BackColorRecord.colorSurface = true;
    m_BackColorRecord.backBuffer = true;
    m_BackDepthRecord.backBuffer = true;
    m_BackBufferColor = &m_BackColorRecord;
    m_BackBufferDepth = &m_BackDepthRecord;
    m_ActiveColors[0] = m_BackBufferColor;
    m_ActiveDepth = m_BackBufferDepth;
}

// The order matters. The worker is joined first, so no command still touches the device or a
// record; then the records let go of their real raster states while the device exists; only then
// is the device deleted.
GfxDeviceClient::~GfxDeviceClient()
{
    StopWorker();
    LetGoOfRealRasterStates();
    // After DetachRealDevice the pointer is null, and deleting it does nothing.
    delete m_Real;
    m_Real = nullptr;
    // A pass or a list that outlives the client still counts on its records:
    // those are left to the end of the process rather than freed under them.
    for (std::unique_ptr<ClientRasterState>& record : m_RasterStates)
        if (record->holds > 1 || record->listHolds.load(std::memory_order_acquire) > 0)
            (void)record.release();
}

// Ends the worker and turns the client into a direct one on this thread. The quit command goes
// through the ring writer, so it reaches the worker even while a list records. On a client that
// has no worker, or whose worker was already stopped, the call returns at once, which lets both
// DetachRealDevice and the destructor make it.
void GfxDeviceClient::StopWorker()
{
    if (m_Worker == nullptr)
        return;
    // The worker lets go of the context before it answers; after that
    // nothing of the stream runs.
    m_RingWriter->WriteCommand(kGfxCmd_Quit);
    SubmitAndWait();
    m_Worker->Join();
    m_Worker.reset();
    m_DynamicVBO.reset();
    m_Threaded = false;
    // With the worker gone, only a recording that is still open needs commands written. The hold
    // count goes back to 0 as well, because AcquireThreadOwnership and ReleaseThreadOwnership do
    // nothing once m_Threaded is false.
    m_Serializing = m_RecordingDepth > 0;
    m_OwnershipDepth = 0;
    m_Real->AcquireThreadOwnership();
    SetBackendGfxDevice(nullptr);
}

// Hands the device to the caller, who owns it from then on; the destructor later finds null and
// deletes nothing. The raster states have to be let go before m_Real is cleared, since
// LetGoOfRealRasterStates drops a real object only while m_Real is set.
GfxThreadableDevice* GfxDeviceClient::DetachRealDevice()
{
    StopWorker();
    LetGoOfRealRasterStates();
    GfxThreadableDevice* real = m_Real;
    m_Real = nullptr;
    return real;
}

// Publishes the ring and blocks until the worker replies. The command written last must be one
// that the worker answers, otherwise nothing ends the wait. Several callers put addresses of their
// own local variables into such a command, and it is this wait that keeps those variables alive
// long enough.
void GfxDeviceClient::SubmitAndWait()
{
    m_RingWriter->Submit();
    // Without a worker the consumer of the stream answers, or not.
    if (m_Worker != nullptr)
        m_Worker->WaitForReply();
}

// The mark makes EndRecording play the list once and release it instead of handing it out. Outside
// a recording the call has no effect, so callers need not test for one.
void GfxDeviceClient::NoteDirectCallWhileRecording()
{
    if (m_RecordingDepth > 0)
        m_Current->uncacheable = true;
}

void GfxDeviceClient::WriteMatrix(uint32_t command, const Matrix4x4f& matrix)
{
    m_Writer->WriteCommandRecord(command, matrix);
}

void GfxDeviceClient::WriteRect(uint32_t command, const GfxIntRect& rect)
{
    m_Writer->WriteCommand(command);
    m_Writer->WriteRecord(GfxCmdRect{rect.x, rect.y, rect.width, rect.height}, 4);
}

void GfxDeviceClient::WriteVector3(uint32_t command, float x, float y, float z)
{
    m_Writer->WriteCommand(command);
    const float v[3] = {x, y, z};
    m_Writer->WriteBytes(v, sizeof(v), 4);
}

// Asks the ring's consumer for its capability bytes and collects them in out, which is emptied
// first. An unthreaded client has no ring to ask, so out comes back empty, and callers have to
// work with the size they get.
void GfxDeviceClient::ReadCapabilities(std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_Threaded)
        return;
    m_RingWriter->WriteCommand(kGfxCmd_ReadCapabilities);
    m_RingWriter->ReadBack(out);
}

// Ownership: the worker lets go of the context and the calling thread takes
// it; nested holds write and wait for nothing.
void GfxDeviceClient::AcquireThreadOwnership()
{
    // The increment stands last in the condition, so an unthreaded client or one without a device
    // leaves the count alone. Two nested acquires take it from 0 to 1 to 2, and only the first,
    // which sees 0, goes on to the exchange below.
    if (!m_Threaded || m_Real == nullptr || m_OwnershipDepth++ > 0)
        return;
    m_RingWriter->WriteCommand(kGfxCmd_AcquireThreadOwnership);
    // The wait does more than pass the context over: the worker runs commands in order, so
    // everything written to the ring earlier has taken effect by the time this thread calls the
    // device itself.
    SubmitAndWait();
    m_Real->AcquireThreadOwnership();
    // From here calls go straight to the device, unless a list is open; its calls must still be
    // recorded.
    m_Serializing = m_RecordingDepth > 0;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    // The counterpart of the acquire. The count is lowered only when it is above 0, so a release
    // without an acquire is ignored, and at a depth of 2 the first release just leaves 1 while
    // this thread keeps the device.
    if (!m_Threaded || m_Real == nullptr || m_OwnershipDepth == 0 || --m_OwnershipDepth > 0)
        return;
    // This thread drops the context before the worker is told to take it, since it can be current
    // on one thread only. Waiting for the reply means that the worker has the device again when
    // the outermost hold ends.
    m_Real->ReleaseThreadOwnership();
    m_Serializing = true;
    m_RingWriter->WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    SubmitAndWait();
}

// Recording: the commands go into the growable stream of context 1; when
// the recording ends the list is played once, so the calls take effect as
// if they had been made directly.
bool GfxDeviceClient::BeginRecording()
{
    ORVEL_GUARD(m_RecordingDepth <= 0, "Display list recording does not nest", false);
    // Kept as a reference because m_Current is switched to the recording context before the stage
    // flags are copied from the old one.
    DisplayListRecordingContext& previous = *m_Current;
    m_RecordingDepth = 1;
    m_IsRecording = true;
    m_Current = &m_Contexts[1];
    m_Current->Reset();
    // Carries over which shader stages are active, so that IsShaderActive and the texture
    // generation queries give the same answers just after the recording starts as just before it.
    std::memcpy(m_Current->stageActive, previous.stageActive, sizeof(previous.stageActive));
    m_Writer->SetStream(m_Current->stream, true);
    // Forced on even when this thread has the device: otherwise the calls would take their direct
    // branch and the list would stay empty.
    m_Serializing = true;
    return true;
}

// Closes the stream, wraps its bytes in a list and plays it once. The result is true, with the
// list in outList, only when it may be replayed. For an uncacheable recording, or a null outList,
// the list is released and the result is false, although its commands have still been played, so
// false does not mean that the calls were lost.
bool GfxDeviceClient::EndRecording(GfxDisplayList** outList)
{
    if (outList != nullptr)
        *outList = nullptr;
    ORVEL_GUARD(m_RecordingDepth != 0, "EndRecording without BeginRecording", false);
    // The end mark has to be written while m_Writer still points at the recording stream, and
    // before the list is made from that stream's data and used size.
    m_Writer->WriteCommand(kGfxCmd_DisplayList_End);
    DisplayListRecordingContext& context = *m_Current;
    // Taken out, as are the stream's bytes, before the context is reset for the next recording.
    const bool uncacheable = context.uncacheable;
    auto* list = new ThreadedDisplayList(context.stream.Data(), context.stream.UsedSize(), context);
    context.Reset();
    m_RecordingDepth = 0;
    m_IsRecording = false;
    m_Current = &m_Contexts[0];
    m_Writer->SetStream(m_Stream, false);
    // Back to what the mode asks for: on when a worker owns the context, off when unthreaded or
    // when this thread holds the device. This and the recording state are settled before the list
    // is called, so the play is not recorded into a stream again.
    m_Serializing = m_Threaded && m_OwnershipDepth == 0;
    list->Call();
    if (uncacheable || outList == nullptr)
    {
        list->Release();
        return false;
    }
    *outList = list;
    return true;
}

// Plays a list through the ring while serializing, otherwise at once on this thread. In both cases
// the values from outside the material's sheet are looked up anew, which is what keeps a recorded
// list current when global or built-in properties change.
void GfxDeviceClient::PlayDisplayList(ThreadedDisplayList& list)
{
    if (m_Serializing)
    {
        // A list called inside a recording would be released at each play
        // of the outer list: the outer one is played once and not kept.
        if (m_RecordingDepth > 0)
            m_Current->uncacheable = true;
        // This reference belongs to the command and is given up when the command is played. The
        // caller may therefore release its own right after the call, even though the render thread
        // has not reached the list yet.
        list.AddRef();
        m_Writer->WriteCommand(kGfxCmd_DisplayList_Call);
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(&list));
        // The fresh values travel behind the call rather than into the list's bytes, because the
        // render thread may still be reading those bytes for an earlier play.
        list.GetCommands().WritePatchValues(*m_Writer);
        return;
    }
    // On the direct path the play happens on this thread right after this line, so the fresh
    // values can be written into the list itself.
    list.GetCommands().PatchInPlace();
    // Made on first use and kept for later plays. Start is not called on it, so it has no thread
    // of its own and serves only as an interpreter of the list's commands on the calling thread.
    if (m_DirectPlayer == nullptr)
        m_DirectPlayer = std::make_unique<GfxDeviceWorker>(*m_Real, m_Stream);
    m_DirectPlayer->PlayDisplayList(list);
}

// Overwrites the activity flags of the current context, which is the recording's own while a list
// records. IsShaderActive and the texture generation queries read them.
void GfxDeviceClient::SetStageFlags(const uint8_t flags[6])
{
    std::memcpy(m_Current->stageActive, flags, sizeof(m_Current->stageActive));
}

// The mirrors start over: the matrices are identity until the caller sets
// them again, and the fog record is unknown (-1) as on the devices.
void GfxDeviceClient::InvalidateState()
{
    m_WorldMatrix = Matrix4x4f();
    m_ViewMatrix = Matrix4x4f();
    // The view matrix lives in two places, the mirror and the block that shaders read, and both
    // have to start over. The view-projection below is a third value derived from it, with a slot
    // that may not exist, hence the test.
    m_BuiltinParamValues.GetMatrix(kShaderMatView) = Matrix4x4f();
    m_ProjectionMatrix = Matrix4x4f();
    m_DeviceProjectionMatrix = Matrix4x4f();
    if (Matrix4x4f* viewProjection = BuiltinViewProjection())
        *viewProjection = Matrix4x4f();
    m_FogParams.mode = -1;
    m_FogParams.color = ColorRGBA(-1.0F, -1.0F, -1.0F, -1.0F);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0F;
    if (!m_Serializing)
        return m_Real->InvalidateState();
    m_Writer->WriteCommand(kGfxCmd_InvalidateState);
}

// The real device wraps its own plugin callbacks (the callbacks command).
void GfxDeviceClient::BeforePluginRendering()
{
}

void GfxDeviceClient::AfterPluginRendering()
{
}

// The value is stored here in both modes. Unlike most state calls, the direct branch allows for a
// client without a device, where only the stored copy changes.
void GfxDeviceClient::StoreIntegerSetting(int value)
{
    m_IntegerSetting = value;
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->StoreIntegerSetting(value);
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_StoreIntegerSetting);
    m_Writer->WriteValue<int32_t>(value);
}

// The shape shared by the state calls here: a direct call when this thread has the device,
// otherwise a command number followed by its arguments. The arguments are copied into the stream,
// so the caller's variables may go away as soon as the call returns. The reader must take the
// values in the order in which they are written.
void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    if (!m_Serializing)
        return m_Real->Clear(clearFlags, color, depth, stencil);
    m_Writer->WriteCommand(kGfxCmd_Clear);
    m_Writer->WriteRecord(GfxCmdClear{clearFlags, {color.r, color.g, color.b, color.a}, depth, stencil}, 4);
}

void GfxDeviceClient::SetProjectionFlipped(bool flipped)
{
    // A repeat of the current value writes nothing and leaves the derived projection as it is.
    if (flipped == m_ProjectionFlipped)
        return;
    // Shaders get the built-in values from the client's block.
    GfxDevice::SetProjectionFlipped(flipped);
    // Comes after the base call, because the device projection is worked out from
    // m_ProjectionFlipped.
    UpdateDeviceProjection();
    if (!m_Serializing)
        return m_Real->SetProjectionFlipped(flipped);
    m_Writer->WriteCommand(kGfxCmd_SetProjectionFlipped);
    m_Writer->WriteValue<int32_t>(flipped ? 1 : 0);
}

// One record per distinct descriptor: a repeated request writes nothing.
template <class Record, class Desc, class MakeReal>
Record* GfxDeviceClient::InternState(std::deque<Record>& records, const Desc& desc, uint32_t command, MakeReal makeReal)
{
    // A linear search with the descriptor's own comparison. Since equal descriptors share one
    // record, two callers can hold the same pointer, and neither of them owns it.
    for (Record& record : records)
        if (record.sourceState == desc)
            return &record;
    // A std::deque does not move its elements when it grows at the end. That is needed here, since
    // the record's address is both the handle given to the caller and the value that the commands
    // carry.
    Record& record = records.emplace_back();
    // Filled in before the address is written to the stream, because the descriptor itself is not
    // part of the command and has to be read from the record.
    record.sourceState = desc;
    if (!m_Serializing)
    {
        record.real = makeReal(desc);
        return &record;
    }
    m_Writer->WriteCommand(command);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(&record));
    // Published at once, so the making of the object can begin without waiting for a later
    // command. The caller does not wait: record.real is filled in afterwards, and later commands
    // name the record, not the real object.
    m_Writer->Submit();
    return &record;
}

// The function passed in runs on InternState's direct path only; when serializing, the command
// number says what is to be made. The depth and stencil forms below work the same way.
DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return InternState(m_BlendStates, state, kGfxCmd_CreateBlendState,
                       [this](const GfxBlendState& d) { return m_Real->CreateBlendState(d); });
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return InternState(m_DepthStates, state, kGfxCmd_CreateDepthState,
                       [this](const GfxDepthState& d) { return m_Real->CreateDepthState(d); });
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return InternState(m_StencilStates, state, kGfxCmd_CreateStencilState,
                       [this](const GfxStencilState& d) { return m_Real->CreateStencilState(d); });
}

// A state asked for here has no counted user. Its record is pinned, and ReleaseUnheldRasterStates
// skips pinned records.
DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return InternRasterState(state, false);
}

// For callers that count their use of the record, so that an unused one can go at a frame's end.
// Without a real device the request is treated like CreateRasterState and the record is pinned.
DeviceRasterState* GfxDeviceClient::CreateHeldRasterState(const GfxRasterState& state)
{
    // A reader of the stream outside the client has no end of the record's
    // life to hear of: its records are kept.
    return InternRasterState(state, m_Real != nullptr);
}

// One record per description, compared by its bytes (a NaN bias finds its
// record again). One asked for without a hold is kept for the client's life
// and its real object for the device's, as before holds were counted.
ClientRasterState* GfxDeviceClient::InternRasterState(const GfxRasterState& desc, bool held)
{
    // Comparing bytes also has the opposite effect for zeros: a bias of 0.0 and one of -0.0 are
    // equal as numbers but differ in a bit, so they get two records.
    for (const std::unique_ptr<ClientRasterState>& record : m_RasterStates)
    {
        if (std::memcmp(&record->sourceState, &desc, sizeof(desc)) != 0)
            continue;
        // This caller's use is not counted by anyone, so a record first made with a hold becomes
        // permanent from here on. Without the pin, the frame's end could take it away under this
        // caller.
        if (!held)
            record->pinned = true;
        return record.get();
    }
    // The vector may move its elements when it grows, but these are only the owning pointers; the
    // records stay where they are, so handles and addresses already in commands remain valid.
    m_RasterStates.push_back(std::make_unique<ClientRasterState>());
    ClientRasterState& record = *m_RasterStates.back();
    record.sourceState = desc;
    record.counted = true;
    // The 1 is the client's own hold. ReleaseUnheldRasterStates reads exactly 1 as held by no
    // pass, and the destructor reads more than 1 as still held by one.
    record.holds = 1;
    record.pinned = !held;
    // Remembers that this record has a hold on its real object, which LetGoOfRealRasterStates has
    // to drop; for pinned records the real object is left to the device.
    record.heldReal = held;
    if (!held)
    {
        if (!m_Serializing)
        {
            record.real = m_Real->CreateRasterState(desc);
            return &record;
        }
        m_Writer->WriteCommand(kGfxCmd_CreateRasterState);
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(&record));
        m_Writer->Submit();
        return &record;
    }
    if (!m_Threaded || m_OwnershipDepth > 0)
    {
        // This thread has the device (a list being recorded would make it
        // again, and hold it again, at every play).
        record.real = m_Real->CreateHeldRasterState(desc);
        // The hold taken here is given back by DropRasterState, either in the sweep at a frame's
        // end or when the client lets go of the device.
        HoldRasterState(record.real);
        return &record;
    }
    // Made through the ring even while a list records: a list's plays come
    // after it there, and the object is made (and held) once.
    m_RingWriter->WriteCommand(kGfxCmd_CreateRasterState);
    m_RingWriter->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(&record));
    m_RingWriter->Submit();
    return &record;
}

// At a frame's end the records asked for held that no pass and no recorded
// list holds go, once more than the device's pool keeps wait. The worker
// runs commands in order: the release goes after every command already in
// the ring that names the record, and a list that names it holds it until
// its last play has run. A list being recorded may name a record in
// commands not yet in the ring, so nothing goes while one records.
void GfxDeviceClient::ReleaseUnheldRasterStates()
{
    if (m_Real == nullptr || m_RecordingDepth > 0)
        return;
    // The list count is read with acquire order because a list's hold may end on the render
    // thread, after its last play, while this thread is looking.
    const auto unheld = [](const ClientRasterState& record) {
        return !record.pinned && record.holds == 1 && record.listHolds.load(std::memory_order_acquire) == 0;
    };
    size_t waiting = 0;
    for (const std::unique_ptr<ClientRasterState>& record : m_RasterStates)
        waiting += unheld(*record) ? 1 : 0;
    // The limit decides whether a sweep happens, not how many records survive it. With a limit of
    // N, N waiting records stay as they are, while N + 1 waiting records set off a sweep that
    // takes the unheld ones all together, so the cost is not paid at every frame.
    if (waiting <= RasterStatePool::kUnheldKept)
        return;
    const bool direct = !m_Threaded || m_OwnershipDepth > 0;
    for (size_t i = 0; i < m_RasterStates.size();)
    {
        if (!unheld(*m_RasterStates[i]))
        {
            ++i;
            continue;
        }
        // The slot is filled with the last record and the vector shortened, which avoids shifting
        // but changes the order. The index stays put so the moved record is tested too: with A, B,
        // C and B unheld at index 1, C moves to index 1 and is looked at next. If the slot is
        // itself the last one, it is simply popped.
        ClientRasterState* record = m_RasterStates[i].release();
        m_RasterStates[i] = std::move(m_RasterStates.back());
        m_RasterStates.pop_back();
        if (direct)
        {
            DropRasterState(record->real);
            delete record;
            continue;
        }
        // The worker lets go of the real object and frees the record.
        static_assert(alignof(ClientRasterState) > kClientRasterStateReleased, "the mark fits below the address");
        // The creation command serves for the release as well, told apart by a mark in the low
        // bits of the address. Alignment leaves those bits zero: with an alignment of 8 an address
        // ends in three zero bits, so a mark from 1 to 7 fits. After this write the record belongs
        // to the worker and must not be touched here.
        m_RingWriter->WriteCommand(kGfxCmd_CreateRasterState);
        m_RingWriter->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(record) | kClientRasterStateReleased);
    }
    // One submit publishes the whole sweep. On the direct path nothing was written.
    if (!direct)
        m_RingWriter->Submit();
}

// The client is done with the device: the real objects its records held go
// with the device (or when the device next sweeps, for one handed back).
void GfxDeviceClient::LetGoOfRealRasterStates()
{
    // Both callers stop the worker first, so no command can still fill in or read a record's real
    // pointer. The records themselves stay, since passes and lists may point at them. Clearing
    // heldReal means that a second run, as when a detached client is destroyed later, drops
    // nothing twice.
    for (const std::unique_ptr<ClientRasterState>& record : m_RasterStates)
    {
        if (record->heldReal && m_Real != nullptr)
            DropRasterState(record->real);
        record->heldReal = false;
        record->real = nullptr;
    }
}

namespace
{
// The real object of a client record (null stays null). Read on the main
// thread only in the direct path, after the worker made the object.
template <class Record, class Base>
const auto* GfxClientRealState(const Base* state)
{
    // The static_cast is unchecked: it relies on the handle having come from this client's own
    // create calls. A state made by another device must not be passed in.
    return state != nullptr ? static_cast<const Record*>(state)->real : nullptr;
}
} // namespace

// Serialized, the record's address travels and not its real pointer, which may not be filled in
// yet. The render thread reads that pointer when it reaches this command, after the creation that
// was written earlier. The raster, depth and stencil calls rely on the same order.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (!m_Serializing)
        return m_Real->SetBlendState(GfxClientRealState<ClientBlendState>(state), alphaRef);
    m_Writer->WriteCommand(kGfxCmd_SetBlendState);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(state));
    m_Writer->WriteValue<float>(alphaRef);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    // Only the direct path may read the record's real pointer here: with the device on this
    // thread, the object has already been made.
    if (!m_Serializing)
        return m_Real->SetRasterState(GfxClientRealState<ClientRasterState>(state));
    // The list being recorded names the record: it holds it once made.
    if (m_RecordingDepth > 0 && state != nullptr)
        m_Current->rasterStates.push_back(static_cast<const ClientRasterState*>(state));
    m_Writer->WriteCommand(kGfxCmd_SetRasterState);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(state));
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (!m_Serializing)
        return m_Real->SetDepthState(GfxClientRealState<ClientDepthState>(state));
    m_Writer->WriteCommand(kGfxCmd_SetDepthState);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(state));
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (!m_Serializing)
        return m_Real->SetStencilState(GfxClientRealState<ClientStencilState>(state), stencilRef);
    m_Writer->WriteCommand(kGfxCmd_SetStencilState);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(state));
    m_Writer->WriteValue<int32_t>(stencilRef);
}

// The record forms write the value a property has now and, when it does not
// come from the material's own sheet (whose changes make the material record
// again), a patch that looks it up at every call.
namespace
{
bool GfxClientPatchesSource(int source)
{
    // A property that was not found counts as well: someone may set it in the global sheet before
    // the list's next play, and the list would otherwise keep the old default.
    return source == kPropertySourceGlobalSheet || source == kPropertySourceBuiltin || source == kPropertySourceNotFound;
}

uint32_t GfxClientStreamOffset(const CommandStreamBuffer& stream, const void* at)
{
    // Patches are stored as offsets from the start of the stream, because a growable stream may
    // move its bytes as it grows and a pointer would go stale. A value at address 1040 in a stream
    // that starts at 1000 is kept as 40. The address must lie inside that stream.
    return static_cast<uint32_t>(static_cast<const uint8_t*>(at) - stream.Data());
}
} // namespace

// Writes the value found now and, during a recording, notes where it sits so that later plays can
// replace it. The lookup reports through source where the property came from; it starts as the
// material's sheet, so a lookup that reports nothing leads to no patch. While recording, out must
// point into the current stream.
void GfxDeviceClient::RecordFloatValue(int property, const Teolin::PropertySheet* props, uint8_t* out)
{
    int source = kPropertySourceSheet;
    std::memcpy(out, GetShaderPropertyAccess().getFloatValue(props, property, &source), 4);
    if (m_RecordingDepth > 0 && GfxClientPatchesSource(source))
        m_Current->patches.floats.push_back({property, GfxClientStreamOffset(m_Current->stream, out)});
}

// The four-float counterpart of RecordFloatValue: 16 bytes are copied, and the patch goes into the
// vector table.
void GfxDeviceClient::RecordVectorValue(int property, const Teolin::PropertySheet* props, uint8_t* out)
{
    int source = kPropertySourceSheet;
    std::memcpy(out, GetShaderPropertyAccess().getVectorValue(props, property, &source), 16);
    if (m_RecordingDepth > 0 && GfxClientPatchesSource(source))
        m_Current->patches.vectors.push_back({property, GfxClientStreamOffset(m_Current->stream, out)});
}

// The record forms do not test m_Serializing and have no direct branch: they write a command
// whenever they are called, so they are meant for times when commands are being written. If the
// stream has no room to give, the value and its patch are both left out.
void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, int alphaRefProperty,
                                          const Teolin::PropertySheet* props)
{
    m_Writer->WriteCommand(kGfxCmd_SetBlendState);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(state));
    if (auto* room = static_cast<uint8_t*>(m_Writer->ReserveRecord(4, 4)))
        RecordFloatValue(alphaRefProperty, props, room);
}

void GfxDeviceClient::RecordSetMaterial(const int colorProperties[4], int shininessProperty,
                                        const Teolin::PropertySheet* props)
{
    m_Writer->WriteCommand(kGfxCmd_SetMaterial);
    // The 68 bytes are four colours of 16 bytes each and one float: the colours start at 0, 16, 32
    // and 48, and the shininess sits at 64. The layout has to match the record that SetMaterial
    // writes under the same command, so the property order is ambient, diffuse, specular,
    // emissive.
    auto* room = static_cast<uint8_t*>(m_Writer->ReserveRecord(68, 4));
    if (room == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
        RecordVectorValue(colorProperties[i], props, room + 16 * i);
    RecordFloatValue(shininessProperty, props, room + 64);
}

void GfxDeviceClient::RecordSetColor(int colorProperty, const Teolin::PropertySheet* props)
{
    m_Writer->WriteCommand(kGfxCmd_SetColor);
    if (auto* room = static_cast<uint8_t*>(m_Writer->ReserveRecord(16, 4)))
        RecordVectorValue(colorProperty, props, room);
}

// The fog of a pass whose colour and density are properties; start and end
// keep the client's.
void GfxDeviceClient::RecordSetFog(int fogMode, int colorProperty, int densityProperty,
                                   const Teolin::PropertySheet* props)
{
    m_Writer->WriteCommand(kGfxCmd_SetFog);
    auto* room = static_cast<uint8_t*>(m_Writer->ReserveRecord(sizeof(GfxFogParams), 4));
    if (room == nullptr)
        return;
    // The record starts as a copy of the client's fog, so the fields this pass does not name go
    // out with their current values; the two properties are then written over it in the stream.
    GfxFogParams fog = m_FogParams;
    fog.mode = fogMode;
    std::memcpy(room, &fog, sizeof(fog));
    RecordVectorValue(colorProperty, props, room + offsetof(GfxFogParams, color));
    RecordFloatValue(densityProperty, props, room + offsetof(GfxFogParams, density));
    // The finished record is copied back so the mirror equals what was written, looked-up colour
    // and density included. SetShadersMainThread picks its layout by the mirror's mode, so a stale
    // mode here would select the wrong one.
    std::memcpy(&m_FogParams, room, sizeof(m_FogParams));
    if (m_RecordingDepth > 0)
        m_Current->fogOffset = static_cast<int32_t>(GfxClientStreamOffset(m_Current->stream, room));
}

void GfxDeviceClient::SetLinearToSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (!m_Serializing)
        return m_Real->SetLinearToSRGBWrite(enable);
    m_Writer->WriteCommand(kGfxCmd_SetLinearToSRGBWrite);
    m_Writer->WriteValue<int32_t>(enable ? 1 : 0);
}

void GfxDeviceClient::SetInvertCulling(bool invert)
{
    if (!m_Serializing)
        return m_Real->SetInvertCulling(invert);
    m_Writer->WriteCommand(kGfxCmd_SetInvertCulling);
    m_Writer->WriteValue<int32_t>(invert ? 1 : 0);
}

void GfxDeviceClient::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    if (!m_Serializing)
        return m_Real->SetWireframe(wireframe);
    m_Writer->WriteCommand(kGfxCmd_SetWireframe);
    m_Writer->WriteValue<int32_t>(wireframe ? 1 : 0);
}

// The base behaviour: the world matrix and the winding, each a command.
void GfxDeviceClient::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice::SetWorldMatrixAndType(matrix, transformType);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    if (!m_Serializing)
        return m_Real->SetWorldMatrix(matrix);
    WriteMatrix(kGfxCmd_SetWorldMatrix, matrix);
}

// The combined matrix for shaders is made from the device projection, which already has the flip
// and the depth range applied, multiplied by the new view. Everything that depends on the view is
// renewed here, on this thread, because shader values are prepared here before the render thread
// sees the matrix.
void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_ViewMatrix = matrix;
    m_BuiltinParamValues.GetMatrix(kShaderMatView) = matrix;
    if (Matrix4x4f* viewProjection = BuiltinViewProjection())
        *viewProjection = m_DeviceProjectionMatrix * matrix;
    // A new view resets the world matrix, as on the devices.
    m_WorldMatrix = Matrix4x4f();
    if (!m_Serializing)
        return m_Real->SetViewMatrix(matrix);
    WriteMatrix(kGfxCmd_SetViewMatrix, matrix);
}

// The shaders' view-projection slot is not written here but in SetViewMatrix. A caller that
// changes both therefore sets the projection first and the view after it.
void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    UpdateDeviceProjection();
    if (!m_Serializing)
        return m_Real->SetProjectionMatrix(matrix);
    WriteMatrix(kGfxCmd_SetProjectionMatrix, matrix);
}

// Shaders read the view-projection from the client's block, as they read
// it from the device's own block on the direct path.
Matrix4x4f* GfxDeviceClient::BuiltinViewProjection()
{
    int index = -1;
    // The slot is found by name at each call. Null comes back while the tables do not exist or
    // when they lack the name, so callers have to test the pointer before writing through it.
    if (!BuiltinParamTablesExist() || !FindBuiltinMatrixParam("orvel_MatrixVP", &index))
        return nullptr;
    return &m_BuiltinParamValues.GetMatrix(index);
}

void GfxDeviceClient::UpdateDeviceProjection()
{
    // A derived value: it has to be worked out again whenever the projection or the flip changes,
    // which is why both setters call this method.
    m_DeviceProjectionMatrix =
        GetProjectionForDeviceDepth(m_ProjectionMatrix, m_UsesOpenGLTextureCoords, m_ProjectionFlipped);
}

void GfxDeviceClient::GetWorldViewMatrix(Matrix4x4f& out) const
{
    // Answered from the mirrors without asking the device. The product applies the world matrix
    // first and the view second. Right after SetViewMatrix the result equals the view, since that
    // call puts the world matrix back to identity.
    out = m_ViewMatrix * m_WorldMatrix;
}

void GfxDeviceClient::SetInverseScale(float invScale)
{
    GfxDevice::SetInverseScale(invScale);
    if (!m_Serializing)
        return m_Real->SetInverseScale(invScale);
    m_Writer->WriteCommand(kGfxCmd_SetInverseScale);
    m_Writer->WriteValue<float>(invScale);
}

void GfxDeviceClient::SetNormalizationAndWinding(int normalization, bool oddNegativeScale)
{
    if (!m_Serializing)
        return m_Real->SetNormalizationAndWinding(normalization, oddNegativeScale);
    m_Writer->WriteCommand(kGfxCmd_SetNormalizationAndWinding);
    m_Writer->WriteRecord(GfxCmdNormalization{normalization, oddNegativeScale ? 1 : 0}, 4);
}

void GfxDeviceClient::SetViewport(const GfxIntRect& rect)
{
    m_Viewport = rect;
    if (!m_Serializing)
        return m_Real->SetViewport(rect);
    WriteRect(kGfxCmd_SetViewport, rect);
}

void GfxDeviceClient::SetScissorRect(const GfxIntRect& rect)
{
    // Setting a rectangle also switches the scissor on. DisableScissor clears only the flag, so
    // the last rectangle remains stored while the scissor is off.
    m_ScissorEnabled = true;
    m_ScissorRect = rect;
    if (!m_Serializing)
        return m_Real->SetScissorRect(rect);
    WriteRect(kGfxCmd_SetScissorRect, rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = false;
    if (!m_Serializing)
        return m_Real->DisableScissor();
    m_Writer->WriteCommand(kGfxCmd_DisableScissor);
}

void GfxDeviceClient::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    if (!m_Serializing)
        return m_Real->SetFFLighting(on, separateSpecular, colorMaterial);
    m_Writer->WriteCommand(kGfxCmd_SetFFLighting);
    m_Writer->WriteRecord(GfxCmdFFLighting{uint8_t(on ? 1 : 0), uint8_t(separateSpecular ? 1 : 0), {0, 0}, colorMaterial}, 4);
}

void GfxDeviceClient::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    if (!m_Serializing)
        return m_Real->SetMaterial(ambient, diffuse, specular, emissive, shininess);
    m_Writer->WriteCommand(kGfxCmd_SetMaterial);
    GfxCmdMaterial record;
    std::memcpy(record.ambient, ambient, 16);
    std::memcpy(record.diffuse, diffuse, 16);
    std::memcpy(record.specular, specular, 16);
    std::memcpy(record.emissive, emissive, 16);
    record.shininess = shininess;
    m_Writer->WriteRecord(record, 4);
}

void GfxDeviceClient::SetColor(const float color[4])
{
    if (!m_Serializing)
        return m_Real->SetColor(color);
    m_Writer->WriteCommand(kGfxCmd_SetColor);
    m_Writer->WriteBytes(color, 16, 4);
}

// The light values are kept in the client's built-in block too: the values
// of a pass's programs are written from it on this thread.
void GfxDeviceClient::DisableLights(int startLight)
{
    // Clears the built-in colours from startLight up to light 7: a start of 5 clears 5, 6 and 7,
    // and a start of 8 or more clears none. A negative start is raised to 0 for this loop, since
    // it would otherwise index before the first light, but the device gets the number as the
    // caller gave it.
    for (int light = std::max(startLight, 0); light < 8; ++light)
        m_BuiltinParamValues.GetVector(kShaderVecLightColor0 + light) = Vector4f(0, 0, 0, 0);
    if (!m_Serializing)
        return m_Real->DisableLights(startLight);
    m_Writer->WriteCommand(kGfxCmd_DisableLights);
    m_Writer->WriteValue<int32_t>(startLight);
}

void GfxDeviceClient::SetLight(int light, const GfxVertexLight& data)
{
    // The index is also used to address the light's values in the built-in block, so a number
    // outside 0 to 7 is dropped before anything is stored or written.
    if (light < 0 || light > 7)
        return;
    StoreVertexLightParams(*this, light, data);
    if (!m_Serializing)
        return m_Real->SetLight(light, data);
    m_Writer->WriteCommand(kGfxCmd_SetLight);
    m_Writer->WriteValue<int32_t>(light);
    m_Writer->WriteRecord(data, 4);
}

void GfxDeviceClient::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.GetVector(kShaderVecLightModelAmbient) = Vector4f(ambient);
    if (!m_Serializing)
        return m_Real->SetAmbient(ambient);
    m_Writer->WriteCommand(kGfxCmd_SetAmbient);
    m_Writer->WriteBytes(ambient, 16, 4);
}

void GfxDeviceClient::SetFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    if (!m_Serializing)
        return m_Real->SetFog(fog);
    m_Writer->WriteCommand(kGfxCmd_SetFog);
    // The record is written in place, so its position in the stream is known and can be noted for
    // the list being recorded. A later fog call in the same recording replaces the note, which
    // leaves the position of the last one.
    void* room = m_Writer->ReserveRecord(sizeof(fog), 4);
    if (room == nullptr)
        return;
    std::memcpy(room, &fog, sizeof(fog));
    if (m_RecordingDepth > 0)
        m_Current->fogOffset = static_cast<int32_t>(GfxClientStreamOffset(m_Current->stream, room));
}

void GfxDeviceClient::DisableFog()
{
    // Only the mode changes. Colour, distances and density stay in the mirror, and RecordSetFog
    // starts from them.
    m_FogParams.mode = 0;
    // A negative number cannot be mistaken for a stream offset, so -2 tells fog turned off apart
    // from a fog record at some position.
    if (m_RecordingDepth > 0)
        m_Current->fogOffset = -2;
    if (!m_Serializing)
        return m_Real->DisableFog();
    m_Writer->WriteCommand(kGfxCmd_DisableFog);
}

// While recording, the stage values from outside the material's sheet are
// patched: the texture and its matrix in the binding records, a colour
// property in the constant colours. A colour made of channel properties
// cannot be, and keeps the list from being kept.
void GfxDeviceClient::PatchTextureStages(const ClientTextureCombiners& record, const uint8_t* bindings,
                                         const Vector4f* colors, const TextureStageSources& sources)
{
    DisplayListPatchTables& tables = m_Current->patches;
    for (size_t stage = 0; stage < sources.stages.size(); ++stage)
    {
        // The stages are kept as plain bytes, so each one is copied into a proper record before
        // its fields are read; this asks nothing of the alignment of those bytes.
        TextureStageRecord stageRecord;
        std::memcpy(&stageRecord, record.stages.data() + stage * sizeof(TextureStageRecord), sizeof(stageRecord));
        const uint8_t what = sources.stages[stage];
        // Bit 0 says the texture has to be looked up again and bit 1 the matrix, so 3 means both.
        // One entry covers both because they sit in the same binding record.
        const uint32_t flags = ((what & TextureStageSources::kTextureElsewhere) != 0 ? 1u : 0u) |
                               ((what & TextureStageSources::kMatrixElsewhere) != 0 ? 2u : 0u);
        if (flags != 0)
            tables.texEnvs.push_back({stageRecord.texture, stageRecord.matrix,
                                      GfxClientStreamOffset(m_Current->stream, bindings + stage * sizeof(TextureBindingRecord)),
                                      flags});
        // Colours are in an array of their own behind the bindings, one per stage, so stage 2 is
        // patched at the third vector.
        if ((what & TextureStageSources::kColorElsewhere) != 0)
            tables.vectors.push_back({stageRecord.colorProperty, GfxClientStreamOffset(m_Current->stream, colors + stage)});
        if ((what & TextureStageSources::kChannelElsewhere) != 0)
            m_Current->uncacheable = true;
    }
}

// The client's combiner record holds the real combiners (made at once on
// the real device) and a copy of the stages, from which the values each use
// binds are written on this thread.
// Refused on the calling thread as the real device would refuse them: more
// stages than texture units, a combiner the device cannot do, or a 3D
// texture without 3D textures.
bool GfxDeviceClient::CanMakeTextureCombiners(int count, const void* texEnvs,
                                              const Teolin::PropertySheet* props) const
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // The count is tested before the stage data, so too many stages are refused even when no data
    // was given.
    if (count > caps.maxTexUnits)
        return false;
    if (texEnvs == nullptr || count <= 0)
        return true;
    const auto* stages = static_cast<const uint8_t*>(texEnvs);
    for (int i = 0; i < count; ++i)
    {
        TextureStageRecord stage;
        std::memcpy(&stage, stages + size_t(i) * sizeof(TextureStageRecord), sizeof(stage));
        if (!m_Real->IsCombinerSupported(stage.colorCombiner) || !m_Real->IsCombinerSupported(stage.alphaCombiner))
            return false;
    }
    // With 3D textures supported, the dimension of what is bound makes no difference and the
    // costlier look at the properties below can be skipped.
    if (caps.has3DTextures)
        return true;
    std::vector<uint8_t> bindings(size_t(count) * sizeof(TextureBindingRecord));
    std::vector<Vector4f> colors(static_cast<size_t>(count));
    // Which texture a stage binds depends on the property values, so the bindings are worked out
    // as for a real use and then only their dimension is looked at. The buffers are thrown away
    // afterwards.
    WriteTextureStageValues(stages, count, count, props, bindings.data(), colors.data(), nullptr);
    for (int i = 0; i < count; ++i)
    {
        uint16_t flags = 0;
        std::memcpy(&flags, bindings.data() + size_t(i) * sizeof(TextureBindingRecord) +
                                offsetof(TextureBindingRecord, flags), sizeof(flags));
        // The low four bits hold the dimension and the next four the generation mode that
        // UpdateCombinerTexGenMasks reads. Flags of 0x32 would mean dimension 2 with mode 3.
        if ((flags & 0xF) == kTexDim3D)
            return false;
    }
    return true;
}

// The real combiners are made from the record's copy of the stages, which
// lives as long as they do; threaded, on the render thread.
TextureCombinersHandle GfxDeviceClient::CreateTextureCombiners(int count, const void* texEnvs,
                                                               const Teolin::PropertySheet* props, bool hasVertexColor,
                                                               bool usesLighting)
{
    if (m_Real == nullptr)
        return GfxClientWithoutDevice<TextureCombinersHandle>();
    // Tested up front because the serialized path cannot report a failure: the caller already has
    // its handle by the time the render thread makes the combiners.
    if (!CanMakeTextureCombiners(count, texEnvs, props))
        return TextureCombinersHandle();
    auto record = std::make_unique<ClientTextureCombiners>();
    // A negative count becomes 0 in the record, which later sizes the buffers in
    // SetTextureCombiners.
    record->count = count > 0 ? count : 0;
    if (texEnvs != nullptr && record->count > 0)
    {
        const auto* stages = static_cast<const uint8_t*>(texEnvs);
        record->stages.assign(stages, stages + size_t(record->count) * sizeof(TextureStageRecord));
    }
    const void* stages = record->stages.empty() ? texEnvs : record->stages.data();
    if (m_Serializing)
    {
        // A replay would make the real combiners again into the same record, so the list is marked
        // to be played once.
        NoteDirectCallWhileRecording();
        m_Writer->WriteCommand(kGfxCmd_CreateTextureCombiners);
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(record.get()));
        m_Writer->WriteRecord(GfxCmdCreateTextureCombiners{count, uint8_t(hasVertexColor ? 1 : 0),
                                                          uint8_t(usesLighting ? 1 : 0), {0, 0}},
                              4);
        TextureCombinersHandle handle;
        // Ownership leaves the unique pointer here and goes with the handle.
        // DeleteTextureCombiners, or the render thread on its behalf, frees the record later.
        handle.object = record.release();
        return handle;
    }
    record->real = m_Real->CreateTextureCombiners(count, stages, props, hasVertexColor, usesLighting);
    // On a refusal by the device the unique pointer frees the record on return, and the caller
    // sees an invalid handle.
    if (!record->real.IsValid())
        return TextureCombinersHandle();
    TextureCombinersHandle handle;
    handle.object = record.release();
    return handle;
}

void GfxDeviceClient::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    if (!combiners.IsValid())
        return;
    auto* record = static_cast<ClientTextureCombiners*>(combiners.object);
    // The caller's handle is cleared before the deletion, so that variable cannot be used for a
    // second delete; copies of the handle are not cleared.
    combiners = TextureCombinersHandle();
    if (m_Serializing)
    {
        // The render thread deletes the real combiners and the record: a
        // list that did so would free it again at its next play.
        NoteDirectCallWhileRecording();
        m_Writer->WriteCommand(kGfxCmd_DeleteTextureCombiners);
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(record));
        return;
    }
    if (m_Real != nullptr && record->real.IsValid())
        m_Real->DeleteTextureCombiners(record->real);
    delete record;
}

void GfxDeviceClient::SetTextureCombiners(TextureCombinersHandle combiners, const Teolin::PropertySheet* props)
{
    auto* record = static_cast<ClientTextureCombiners*>(combiners.object);
    if (record == nullptr)
        return;
    const int count = record->count;
    // The record may ask for more stages than there are units; the count sizes the buffers, and
    // units limits what is bound.
    const int units = std::min(count, GetGraphicsCaps().maxTexUnits);
    if (!m_Serializing)
    {
        // The generation modes the stages bind, for the client's masks.
        std::vector<uint8_t> bindings(size_t(count) * sizeof(TextureBindingRecord));
        std::vector<Vector4f> colors(static_cast<size_t>(count));
        if (count > 0)
            WriteTextureStageValues(record->stages.data(), count, units, props, bindings.data(), colors.data(), nullptr);
        // The masks answer questions on this thread, so they have to follow a direct call too,
        // although the real device works out its own bindings.
        UpdateCombinerTexGenMasks(bindings.data(), count, units);
        return m_Real->SetTextureCombiners(record->real, props);
    }
    m_Writer->WriteCommand(kGfxCmd_SetTextureCombiners);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(record));
    // Room for both arrays is taken in the stream and the values are written there in place, which
    // gives the patches their offsets. The bindings come before the colours, and the reader knows
    // both lengths from the record's count.
    auto* bindings = static_cast<uint8_t*>(m_Writer->ReserveRecord(size_t(count) * sizeof(TextureBindingRecord), 8));
    auto* colors = static_cast<Vector4f*>(m_Writer->ReserveRecord(size_t(count) * sizeof(Vector4f), 4));
    if (bindings == nullptr || colors == nullptr || count == 0)
    {
        // No units are read here, so only the bits at or above the count are cleared. For a count
        // of 0 that empties both masks.
        UpdateCombinerTexGenMasks(nullptr, count, 0);
        return m_Writer->Submit();
    }
    // Cleared first, so that anything the value writer leaves untouched goes out as zero and not
    // as old bytes of the stream.
    std::memset(bindings, 0, size_t(count) * sizeof(TextureBindingRecord));
    TextureStageSources sources;
    WriteTextureStageValues(record->stages.data(), count, units, props, bindings, colors, &sources);
    UpdateCombinerTexGenMasks(bindings, count, units);
    // When everything came from the material's own sheet no patch is needed, so the stages are
    // looked at only for a recording with other sources.
    if (m_RecordingDepth > 0 && !sources.allFromSheet)
        PatchTextureStages(*record, bindings, colors, sources);
    m_Writer->Submit();
}

// Position for generation modes 2 and 3, normals for 1, 4 and 5.
void GfxDeviceClient::UpdateTexGenMasks(int unit, int mode)
{
    // Each mask has 32 bits, one per unit; a unit outside them is ignored, since the shift below
    // would not be defined for it.
    if (unit < 0 || unit >= 32)
        return;
    // Each mode sets at most one of the two bits and clears the other. Unit 2 with mode 3 uses the
    // bit of value 4: it is set in the position mask and cleared in the normal mask, while a mode
    // of 0 clears it in both.
    const uint32_t bit = 1u << unit;
    m_TexGenPositionMask = (mode == 2 || mode == 3) ? (m_TexGenPositionMask | bit) : (m_TexGenPositionMask & ~bit);
    m_TexGenNormalMask = (mode == 1 || mode == 4 || mode == 5) ? (m_TexGenNormalMask | bit) : (m_TexGenNormalMask & ~bit);
}

void GfxDeviceClient::UpdateCombinerTexGenMasks(const uint8_t* bindings, int count, int units)
{
    // Stops at the unit count and at eight units in any case. A null array, which stands for
    // nothing bound, is passed over.
    for (int unit = 0; unit < units && unit < 8 && bindings != nullptr; ++unit)
    {
        TextureBindingRecord binding;
        std::memcpy(&binding, bindings + size_t(unit) * sizeof(TextureBindingRecord), sizeof(binding));
        UpdateTexGenMasks(unit, (binding.flags >> 4) & 0xF);
    }
    if (count >= 0 && count < 32)
    {
        // Units beyond the combiner's stages no longer generate coordinates, so their bits go. A
        // count of 3 keeps 7, the bits of units 0 to 2. Counts of 32 and more skip this, because
        // shifting a 32-bit value by 32 is undefined and there would be nothing to clear.
        const uint32_t kept = (1u << count) - 1u;
        m_TexGenPositionMask &= kept;
        m_TexGenNormalMask &= kept;
    }
}

void GfxDeviceClient::SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension,
                                 float mipBias)
{
    if (!m_Serializing)
        return m_Real->SetTexture(shaderType, unit, samplerUnit, texture, dimension, mipBias);
    m_Writer->WriteCommand(kGfxCmd_SetTexture);
    m_Writer->WriteRecord(GfxCmdSetTexture{shaderType, unit, samplerUnit, 0, texture.m_ID, dimension, mipBias}, 8);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMaps, bool sRGB)
{
    if (!m_Serializing)
        return m_Real->SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMipMaps, sRGB);
    m_Writer->WriteCommand(kGfxCmd_SetTextureParams);
    m_Writer->WriteRecord(GfxCmdTextureParams{texture.m_ID, dimension, filter, wrap, anisoLevel,
                                              uint8_t(hasMipMaps ? 1 : 0), {0, 0, 0}, sRGB ? 1 : 0},
                          8);
    m_Writer->Submit();
}

void GfxDeviceClient::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    // Kept up to date in both modes, since the queries about generated coordinates are answered
    // from the client's masks.
    UpdateTexGenMasks(unit, texGen);
    if (!m_Serializing)
        return m_Real->SetTextureTransform(unit, dimension, texGen, identity, matrix);
    m_Writer->WriteCommand(kGfxCmd_SetTextureTransform);
    GfxCmdTextureTransform record{unit, dimension, texGen, identity ? 1 : 0, {}};
    // A null matrix is written as the identity, so the record has a defined matrix in either case.
    // The direct path passes the pointer on as it was given.
    if (matrix != nullptr)
        std::memcpy(record.matrix, matrix, sizeof(record.matrix));
    else
        std::memcpy(record.matrix, Matrix4x4f().GetPtr(), sizeof(record.matrix));
    m_Writer->WriteRecord(record, 4);
}

// The name follows its record, unaligned, with its zero.
void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_Serializing)
        return m_Real->SetTextureName(texture, name);
    // The length counts the closing zero: a name of five letters gives 6, and a null name gives 1.
    const uint32_t length = uint32_t(name != nullptr ? std::strlen(name) : 0) + 1;
    m_Writer->WriteCommand(kGfxCmd_SetTextureName);
    m_Writer->WriteRecord(GfxCmdTextureName{texture.m_ID, length, 0}, 8);
    m_Writer->WriteName(name);
}

// Made on the thread that holds the context; while recording the program
// is made at once through the ring (it is not part of the list).
GpuProgram* GfxDeviceClient::CreateGpuProgram(const char* source, GpuProgramCreateStatus& status)
{
    if (m_Real == nullptr)
        return GfxClientWithoutDevice<GpuProgram*>();
    if (!WorkerHoldsDevice())
        return m_Real->CreateGpuProgram(source, status);
    GpuProgram* program = nullptr;
    m_RingWriter->WriteCommand(kGfxCmd_CreateGpuProgram);
    // The record holds addresses and no copies: the source text, the caller's status and the local
    // result pointer. The render thread reads and writes through them before it replies, so none
    // of them may go away before the wait below is over.
    m_RingWriter->WriteRecord(GfxCmdCreateGpuProgram{source, &status, &program}, 8);
    SubmitAndWait();
    // Orders the reads of the program and the status after the wait, so that what the render
    // thread wrote is seen here.
    std::atomic_thread_fence(std::memory_order_acquire);
    return program;
}

void GfxDeviceClient::PatchFogIntoProgram(const PassStageProgram& stage, GpuProgramParameters& layout, int fog)
{
    if (!m_Threaded || !m_Serializing || m_OwnershipDepth > 0)
    {
        // This thread holds the device (or the client is not threaded).
        DirectScope direct(*this, false);
        // The device call takes a set of channels by reference; a stage without one gets this
        // local, whose contents are dropped.
        ChannelAssigns unused;
        m_Real->PatchFogIntoProgram(*stage.program, fog, layout, stage.channels != nullptr ? *stage.channels : unused);
        return;
    }
    // The command points at the stage itself instead of copying it, which holds only because this
    // thread waits for the reply. Going through the ring also puts the work before any later
    // command that uses the patched program.
    m_RingWriter->WriteCommand(kGfxCmd_PatchFogIntoProgram);
    m_RingWriter->WriteRecord(GfxCmdPatchFog{&stage, fog, 0}, 8);
    SubmitAndWait();
}

// A layout's values straight into the stream (through a buffer with the
// room the values writer may use past the end); while recording, the values
// that come from outside the material's sheet are patched, and a value that
// cannot be keeps the list from being kept.
void GfxDeviceClient::WriteShaderValues(const GpuProgramParameters& layout, const Teolin::PropertySheet* props,
                                        uint32_t bytes)
{
    // The extra 16 bytes are the spare room mentioned above. For a layout of 100 bytes the buffer
    // has 116, and writing straight into a 100-byte reservation could run into whatever follows.
    std::vector<uint8_t> values(size_t(bytes) + 16, 0);
    ValuePatchLists patches;
    const bool recording = m_RecordingDepth > 0;
    const_cast<GpuProgramParameters&>(layout).PrepareValues(props, values.data(), values.data(),
                                                             recording ? &patches : nullptr, nullptr);
    auto* room = static_cast<uint8_t*>(m_Writer->ReserveRecord(bytes, 1));
    if (room == nullptr)
        return;
    // Only the announced size is copied. The shader command has already stated this number to the
    // reader, so the spare bytes must stay out of the stream.
    std::memcpy(room, values.data(), bytes);
    if (!recording)
        return;
    // The patches count from the start of this block of values, whereas the list's tables count
    // from the start of the stream. With the block at 200, a patch at 32 becomes 232.
    const uint32_t base = GfxClientStreamOffset(m_Current->stream, room);
    DisplayListPatchTables& tables = m_Current->patches;
    for (const ValuePatchLists::Patch& patch : patches.floats)
        tables.floats.push_back({patch.name, base + uint32_t(patch.offset)});
    for (const ValuePatchLists::Patch& patch : patches.floatsAndVectors)
        tables.vectors.push_back({patch.name, base + uint32_t(patch.offset)});
    for (const ValuePatchLists::Patch& patch : patches.matricesAndArrays)
    {
        // A single matrix is patched; arrays of other lengths cannot be.
        int32_t count = 0;
        // An array's length is stored in the four bytes just before its first value, so values at
        // offset 64 have their length at 60. Sixteen floats are one 4 by 4 matrix, the only length
        // that the matrix table takes.
        std::memcpy(&count, values.data() + patch.offset - 4, 4);
        if (count == 16)
            tables.matrices.push_back({patch.name, base + uint32_t(patch.offset)});
        else
            m_Current->uncacheable = true;
    }
    // Textures from outside the material's sheet are not patched.
    if (!patches.textures.empty())
        m_Current->uncacheable = true;
}

// Each stage's layout is the one for the client's fog mode (0 while the mode
// is unknown, -1 after InvalidateState). A stage given without its pass
// stage comes with its layout and values prepared.
void GfxDeviceClient::SetShadersMainThread(const GpuShaderPrograms& programs, const Teolin::PropertySheet* props)
{
    const int fog = m_FogParams.mode;
    // The layouts are indexed by fog modes 0 to 3, so a mode of 2 uses layout 2 and a mode outside
    // the range, say 4, uses layout 0. The unclamped mode is what goes to the patching below.
    const int layoutIndex = fog < 0 || fog > 3 ? 0 : fog;
    DisplayListRecordingContext& context = *m_Current;
    // The flags are rebuilt from nothing on each call, so a stage that was bound before and is
    // absent now counts as inactive.
    std::memset(context.stageActive, 0, sizeof(context.stageActive));
    GfxCmdShaders record{};
    const GpuProgramParameters* layouts[GraphicsHelper::kShaderStageCount] = {};
    for (int i = 0; i < GraphicsHelper::kShaderStageCount; ++i)
    {
        const PassStageProgram* stage = programs.stages[i];
        GpuProgram* program = stage != nullptr ? stage->program : programs.programs[i];
        GpuProgramParameters* layout =
            stage != nullptr ? stage->parameters[layoutIndex] : const_cast<GpuProgramParameters*>(programs.params[i]);
        if (program == nullptr)
            continue;
        // A layout that is not ready is made now, because the lines below already need its size,
        // and the values are written by it afterwards. When the worker has the device this
        // includes a wait, so the first use of a pass with a given fog mode costs more than later
        // ones.
        if (stage != nullptr && layout != nullptr && layout->GetStatus() != GpuProgramParameters::kStatusReady)
            PatchFogIntoProgram(*stage, *layout, fog);
        layouts[i] = layout;
        record.programs[i] = reinterpret_cast<uintptr_t>(program);
        record.layouts[i] = reinterpret_cast<uintptr_t>(layout);
        record.valueBytes[i] = layout != nullptr ? layout->GetValuesSize() : 0;
        // One GLSL program serves the vertex and the fragment stage.
        if (program->GetImplType() == GpuProgram::kGpuProgramGLSLES)
            context.stageActive[kShaderVertex] = context.stageActive[kShaderFragment] = 1;
        else
            context.stageActive[i] = 1;
    }
    context.shadersSet = true;
    if (!m_Serializing)
    {
        // True when no entry came as a pass stage, which means that the caller supplied layouts
        // and values itself. Those can be handed to the device as they are, while pass stages go
        // through the helper, which takes the property sheet too.
        bool prepared = true;
        for (const PassStageProgram* stage : programs.stages)
            prepared = prepared && stage == nullptr;
        if (!prepared)
            return GraphicsHelper::SetShaders(*m_Real, programs.stages, props);
        return m_Real->SetShadersRenderThread(programs);
    }
    m_Writer->WriteCommand(kGfxCmd_SetShadersMainThread);
    m_Writer->WriteRecord(record, 8);
    for (int i = 0; i < GraphicsHelper::kShaderStageCount; ++i)
    {
        // Blocks follow the record in stage order, and a stage with 0 bytes has none. The reader
        // can find a block only by adding up the sizes in the record, so each one must have
        // exactly its announced length.
        const uint32_t bytes = record.valueBytes[i] > 0 ? uint32_t(record.valueBytes[i]) : 0;
        if (bytes == 0)
            continue;
        if (programs.stages[i] != nullptr)
        {
            // The layout cannot be null here: a size above 0 was read from it earlier.
            WriteShaderValues(*layouts[i], props, bytes);
        }
        else
        {
            auto* room = static_cast<uint8_t*>(m_Writer->ReserveRecord(bytes, 1));
            if (room != nullptr && programs.values[i] != nullptr)
                std::memcpy(room, programs.values[i], bytes);
            else if (room != nullptr)
                std::memset(room, 0, bytes);
        }
    }
}

bool GfxDeviceClient::IsShaderActive(int shaderType) const
{
    // Any stage number outside 0 to 5 counts as inactive. During a recording the answer comes from
    // the recording's own flags.
    return shaderType >= 0 && shaderType < 6 && m_Current->stageActive[shaderType] != 0;
}

// A list that destroys a program is played once and not kept: a second play
// would destroy it again.
void GfxDeviceClient::DestroySubProgram(void* subProgram)
{
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->DestroySubProgram(subProgram);
        return;
    }
    NoteDirectCallWhileRecording();
    m_Writer->WriteCommand(kGfxCmd_DestroySubProgram);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(subProgram));
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    GFX_CLIENT_DIRECT(DestroyGpuProgram(program));
}

// The buffer's contents are the device's own: only the name and size travel.
void GfxDeviceClient::RegisterConstantBuffer(int name, int size, void* data)
{
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->RegisterConstantBuffer(name, size, data);
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_RegisterConstantBuffer);
    m_Writer->WriteValue<int32_t>(name);
    m_Writer->WriteValue<int32_t>(size);
}

// The block travels as its counts, its entries and its values.
void GfxDeviceClient::SetMaterialProperties(const DevicePropertyBlock& block)
{
    // A full copy is kept on this side as well, so the block belongs to the caller again after the
    // call in either mode.
    m_MaterialProperties = block;
    if (!m_Serializing)
        return m_Real->SetMaterialProperties(block);
    const int32_t counts[2] = {int32_t(block.entries.size()), int32_t(block.values.size())};
    m_Writer->WriteCommand(kGfxCmd_SetMaterialProperties);
    // The two counts come first because the reader needs them to know how long each of the
    // following arrays is.
    m_Writer->WriteBytes(counts, sizeof(counts), 4);
    m_Writer->WriteBytes(block.entries.data(), block.entries.size() * sizeof(MaterialPropertyEntry), 4);
    m_Writer->WriteBytes(block.values.data(), block.values.size() * sizeof(float), 4);
}

// The client's buffers: commands to the render thread, or calls of a real
// buffer while this thread holds the device.
VBO* GfxDeviceClient::CreateVBO()
{
    // A client buffer is made whatever the mode; it decides by itself how its calls reach a real
    // buffer. DeleteVBO is its counterpart.
    auto* vbo = new ThreadedVBO(*this);
    LinkVBO(*vbo);
    return vbo;
}

void GfxDeviceClient::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Taken off the device's list before it is freed, so that a later walk over the buffers does
    // not reach deleted memory.
    UnlinkVBO(*vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceClient::GetDynamicVBO()
{
    // Three cases in turn: the client's own buffer while a worker exists, a shared dummy when
    // there is no device at all, and otherwise the real device's buffer. The reference is tied to
    // the current mode, as StopWorker destroys the first kind.
    if (m_DynamicVBO != nullptr)
        return *m_DynamicVBO;
    if (m_Real == nullptr)
    {
        static NullDynamicVBO s_NoDevice;
        ErrorString("GfxDevice: the device client has no real device for this call");
        return s_NoDevice;
    }
    return m_Real->GetDynamicVBO();
}

// Skins whose record already holds its destination memory, and every skin
// while this thread holds the device, run on the client's own CPU skinning;
// the others travel to the worker, which maps the real destination.
void GfxDeviceClient::BeginSkinning(int maxSkinCount)
{
    // Both sides are started, because SkinMesh decides for each skin whether it runs here or on
    // the worker, and either set may turn out to be used.
    if (m_Serializing)
    {
        m_Writer->WriteCommand(kGfxCmd_BeginSkinning);
        m_Writer->WriteValue<int32_t>(maxSkinCount);
    }
    GfxDevice::BeginSkinning(maxSkinCount);
}

bool GfxDeviceClient::SkinMesh(const SkinMeshRecord& skin, VBO* destination)
{
    // A destination that is not one of the client's buffers has no slot for a real buffer that
    // could be sent, so such a skin stays on this thread.
    auto* threaded = dynamic_cast<ThreadedVBO*>(destination);
    if (!m_Serializing || skin.outVertices != nullptr || threaded == nullptr)
        return GfxDevice::SkinMesh(skin, destination);
    m_Current->uncacheable = true;
    m_Writer->WriteCommand(kGfxCmd_SkinMesh);
    m_Writer->WriteRecord(skin, 8);
    // The address of the slot goes out, not the buffer in it: the render thread may not have made
    // the real buffer yet when this is written, and it reads the slot when it gets here.
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(threaded->GetRealBufferSlot()));
    m_Writer->Submit();
    return true;
}

void GfxDeviceClient::EndSkinning()
{
    if (m_Serializing)
        m_Writer->WriteCommand(kGfxCmd_EndSkinning);
    GfxDevice::EndSkinning();
}

// Batches are built on the render thread from copies of the geometry; the
// client keeps the world matrix the batch's draw leaves behind.
void GfxDeviceClient::BeginStaticBatching(const ChannelAssigns& channels, int primitiveType)
{
    // The macro returns from the method on both of its paths, so the writes below are reached only
    // while serializing. The other batching calls use it the same way.
    if (!m_Serializing)
        GFX_CLIENT_DIRECT(BeginStaticBatching(channels, primitiveType));
    m_Writer->WriteCommand(kGfxCmd_BeginStaticBatching);
    m_Writer->WriteRecord(channels, 4);
    m_Writer->WriteValue<int32_t>(primitiveType);
}

void GfxDeviceClient::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                      uint32_t firstIndexByte, uint32_t indexCount)
{
    if (!m_Serializing)
        GFX_CLIENT_DIRECT(StaticBatchMesh(firstVertex, vertexCount, indices, firstIndexByte, indexCount));
    // More than the scratch holds is refused by the device whole: not copied.
    ORVEL_GUARD(indexCount <= static_cast<uint32_t>(kMaxStaticBatchIndices),
                "Static batch exceeds the maximum index count; mesh not batched");
    // Null indices are sent as a count of 0, so that the record and the payload behind it agree.
    const uint32_t count = indices != nullptr ? indexCount : 0;
    m_Writer->WriteCommand(kGfxCmd_StaticBatchMesh);
    m_Writer->WriteRecord(GfxCmdStaticBatchMesh{firstVertex, vertexCount, count, 0}, 4);
    // firstIndexByte counts bytes, so the pointer is moved as a byte pointer: a value of 12 skips
    // six 16-bit indices. The payload is a copy, and the caller's array is free again after the
    // call.
    m_Writer->WritePayload(count != 0 ? reinterpret_cast<const uint8_t*>(indices) + firstIndexByte : nullptr,
                           count * sizeof(uint16_t));
}

void GfxDeviceClient::EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, int transformType)
{
    // A buffer that is not the client's own has no slot to name in a command. It takes the direct
    // way even while serializing, where the macro's scope fetches the context from the worker for
    // the length of the call.
    auto* threaded = dynamic_cast<ThreadedVBO*>(&vbo);
    if (!m_Serializing || threaded == nullptr)
    {
        m_WorldMatrix = matrix;
        GFX_CLIENT_DIRECT(EndStaticBatching(vbo, matrix, transformType));
    }
    m_WorldMatrix = matrix;
    GfxCmdEndStaticBatching record{reinterpret_cast<uintptr_t>(threaded->GetRealBufferSlot()), {}, transformType, 0};
    std::memcpy(record.matrix, matrix.GetPtr(), sizeof(record.matrix));
    m_Writer->WriteCommand(kGfxCmd_EndStaticBatching);
    m_Writer->WriteRecord(record, 8);
    m_Writer->Submit();
}

void GfxDeviceClient::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t maxVertices,
                                           uint32_t maxIndices, int primitiveType)
{
    // The limits are kept on this side so that a mesh too large can be refused before its bytes
    // are copied into the stream.
    m_BatchQuads = primitiveType == kPrimitiveQuads;
    m_BatchMaxVertices = maxVertices;
    // Quads are drawn as two triangles, so every 4 indices need room for 6. A request for 400
    // becomes 600, and one for 10 becomes 12, as the incomplete last quad is dropped by the
    // division.
    m_BatchMaxIndices = m_BatchQuads ? (maxIndices / 4) * 6 : maxIndices;
    // As the devices: a chunk past what its counts hold is not reserved.
    const uint64_t largest = static_cast<uint64_t>(INT32_MAX);
    // Worked out in 64 bits, so the product cannot wrap before it is compared. At 32 bytes a
    // vertex, 100 million vertices need 3.2 billion bytes, which is above 2147483647; both limits
    // then become 0 and any mesh with vertices or indices is refused. An index takes 2 bytes,
    // hence the factor in the second test.
    if (static_cast<uint64_t>(GetDefaultVertexStride(channelMask & 0x3F)) * maxVertices > largest ||
        2 * static_cast<uint64_t>(m_BatchMaxIndices) > largest)
        m_BatchMaxVertices = m_BatchMaxIndices = 0;
    if (!m_Serializing)
        GFX_CLIENT_DIRECT(BeginDynamicBatching(channels, channelMask, maxVertices, maxIndices, primitiveType));
    m_Writer->WriteCommand(kGfxCmd_BeginDynamicBatching);
    m_Writer->WriteRecord(channels, 4);
    // The index limit goes out as the caller gave it, not in its expanded form, so the conversion
    // for quads is left to the device.
    m_Writer->WriteRecord(GfxCmdBeginDynamicBatching{channelMask, primitiveType, maxVertices, maxIndices}, 4);
}

void GfxDeviceClient::DynamicBatchMesh(const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t firstIndexByte, uint32_t indexCount)
{
    if (!m_Serializing)
        GFX_CLIENT_DIRECT(DynamicBatchMesh(vertices, firstVertex, vertexCount, indices, firstIndexByte, indexCount));
    // Expanded the same way as the limit it is compared with: a mesh of 8 quad indices counts as
    // 12.
    const uint64_t batchIndices = m_BatchQuads ? static_cast<uint64_t>(indexCount / 4) * 6 : indexCount;
    ORVEL_GUARD(vertexCount <= m_BatchMaxVertices && batchIndices <= m_BatchMaxIndices,
                "Dynamic batch exceeds its chunk; mesh not batched");
    const uint32_t bytes = vertices.buffer != nullptr && vertices.bufferSize > 0 ? uint32_t(vertices.bufferSize) : 0;
    const uint32_t count = indices != nullptr ? indexCount : 0;
    GfxCmdDynamicBatchMesh record{vertices, firstVertex, vertexCount, count, bytes};
    // The vertices travel as payload, so the caller's address is taken out of the copied record;
    // the memory behind it may be gone when the command runs.
    record.vertices.buffer = nullptr;
    m_Writer->WriteCommand(kGfxCmd_DynamicBatchMesh);
    m_Writer->WriteRecord(record, 8);
    m_Writer->WritePayload(vertices.buffer, bytes);
    m_Writer->WritePayload(count != 0 ? reinterpret_cast<const uint8_t*>(indices) + firstIndexByte : nullptr,
                           count * sizeof(uint16_t));
    m_Writer->Submit();
}

void GfxDeviceClient::EndDynamicBatching(int transformType)
{
    // Follows the world matrix that the batch's draw leaves on the device, without asking for it.
    // With the limits at 0, a mesh added after the end is refused until the next begin.
    m_WorldMatrix = Matrix4x4f::Identity();
    m_BatchMaxVertices = m_BatchMaxIndices = 0;
    if (!m_Serializing)
        GFX_CLIENT_DIRECT(EndDynamicBatching(transformType));
    m_Writer->WriteCommand(kGfxCmd_EndDynamicBatching);
    m_Writer->WriteValue<int32_t>(transformType);
    m_Writer->Submit();
}

// Both sprite forms end here. A stride of 0 in the record marks the tinted form, whose vertices
// have the fixed source size and whose colour is packedColor; any other stride is the plain form.
void GfxDeviceClient::WriteBatchSprite(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t vertexCount,
                                       uint32_t stride, const uint16_t* indices, uint32_t indexCount,
                                       uint32_t packedColor)
{
    ORVEL_GUARD(vertexCount <= m_BatchMaxVertices && indexCount <= m_BatchMaxIndices,
                "Dynamic batch exceeds its chunk; sprite not batched");
    // The payload size follows from the form: 4 vertices with a stride of 20 give 80 bytes, and
    // with a stride of 0 they give four times kSpriteSourceVertexSize. Null vertices are sent as a
    // count of 0 with no bytes.
    const uint32_t vertexBytes = vertices != nullptr ? vertexCount * (stride != 0 ? stride : kSpriteSourceVertexSize) : 0;
    const uint32_t count = indices != nullptr ? indexCount : 0;
    GfxCmdDynamicBatchSprite record{{}, vertices != nullptr ? vertexCount : 0, stride, count, packedColor};
    std::memcpy(record.matrix, matrix.GetPtr(), sizeof(record.matrix));
    m_Writer->WriteCommand(kGfxCmd_DynamicBatchSprite);
    m_Writer->WriteRecord(record, 8);
    m_Writer->WritePayload(vertices, vertexBytes);
    m_Writer->WritePayload(indices, count * sizeof(uint16_t));
    m_Writer->Submit();
}

void GfxDeviceClient::DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t vertexCount,
                                         uint32_t stride, const uint16_t* indices, uint32_t indexCount)
{
    if (!m_Serializing)
        GFX_CLIENT_DIRECT(DynamicBatchSprite(matrix, vertices, vertexCount, stride, indices, indexCount));
    // A zero stride would read as the tinted form: nothing fits it.
    WriteBatchSprite(matrix, vertices, stride != 0 ? vertexCount : 0, stride != 0 ? stride : 1, indices, indexCount, 0);
}

void GfxDeviceClient::DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* spriteVertices, uint32_t vertexCount,
                                         const uint16_t* indices, uint32_t indexCount, uint32_t packedColor)
{
    if (!m_Serializing)
        GFX_CLIENT_DIRECT(DynamicBatchSprite(matrix, spriteVertices, vertexCount, indices, indexCount, packedColor));
    WriteBatchSprite(matrix, spriteVertices, vertexCount, 0, indices, indexCount, packedColor);
}

void GfxDeviceClient::AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls)
{
    if (!m_Serializing)
        GFX_CLIENT_DIRECT(AddBatchingStats(batchedTris, batchedVerts, batchedCalls));
    const int32_t values[3] = {batchedTris, batchedVerts, batchedCalls};
    m_Writer->WriteCommand(kGfxCmd_AddBatchingStats);
    m_Writer->WriteBytes(values, sizeof(values), 4);
}

GPUSkinningInfo* GfxDeviceClient::CreateGPUSkinningInfo()
{
    if (m_Real == nullptr)
        return GfxClientWithoutDevice<GPUSkinningInfo*>();
    // The real state is made on this thread; it touches no context until
    // the skinning commands run on the render thread.
    GPUSkinningInfo* real = m_Real->CreateGPUSkinningInfo();
    // The caller gets a wrapper round the real state, and a device that makes none gives null here
    // too.
    return real != nullptr ? new ClientGPUSkinningInfo(real) : nullptr;
}

void GfxDeviceClient::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    auto* client = static_cast<ClientGPUSkinningInfo*>(info);
    if (client == nullptr)
        return;
    // The deletion of the real state is queued behind the commands that may still use it. The
    // wrapper can be deleted below without waiting, since the skinning commands carry the real
    // pointer and never the wrapper's address.
    if (WritesSkinningCommands())
    {
        m_Writer->WriteCommand(kGfxCmd_DeleteGPUSkinningInfo);
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(client->GetReal()));
        m_Writer->Submit();
    }
    else if (m_Real != nullptr)
    {
        DirectScope direct(*this);
        m_Real->DeleteGPUSkinningInfo(client->GetReal());
    }
    delete client;
}

void GfxDeviceClient::SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
{
    auto* client = static_cast<ClientGPUSkinningInfo*>(info);
    if (client == nullptr || m_Real == nullptr)
        return;
    auto* destination = dynamic_cast<ThreadedVBO*>(client->GetDestVBO());
    if (WritesSkinningCommands())
    {
        m_Writer->WriteCommand(kGfxCmd_SkinOnGPU);
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(client->GetReal()));
        // As in SkinMesh, the slot's address is sent so that the buffer is read when the command
        // runs. A destination that is not a client buffer goes out as 0.
        m_Writer->WriteValue<uint64_t>(destination != nullptr ? reinterpret_cast<uintptr_t>(destination->GetRealBufferSlot())
                                                              : 0);
        const uint8_t flag = lastThisFrame ? 1 : 0;
        m_Writer->WriteBytes(&flag, 1, 1);
        m_Writer->Submit();
        return;
    }
    DirectScope direct(*this);
    // This thread has the device here, so the slot can be read right away. A destination of
    // another type is passed on unchanged.
    client->GetReal()->SetDestVBO(destination != nullptr ? destination->GetRealBufferSlot()->load() : client->GetDestVBO());
    m_Real->SkinOnGPU(client->GetReal(), lastThisFrame);
}

// The source data is read where the caller keeps it: the call returns once
// the worker has taken it.
void GfxDeviceClient::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences,
                                           bool dirty)
{
    auto* client = static_cast<ClientGPUSkinningInfo*>(info);
    if (client == nullptr || m_Real == nullptr)
        return;
    if (WritesSkinningCommands())
    {
        m_Writer->WriteCommand(kGfxCmd_UpdateSkinSourceData);
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(client->GetReal()));
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(vertices));
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(influences));
        const uint8_t flag = dirty ? 1 : 0;
        m_Writer->WriteBytes(&flag, 1, 1);
        m_Writer->Submit();
        // The fence is written behind the command, so once it has been reached the worker is done
        // with the three pointers sent above, and the caller may change or free the vertices and
        // influences.
        WaitOnCPUFence(InsertCPUFence());
        return;
    }
    DirectScope direct(*this);
    m_Real->UpdateSkinSourceData(client->GetReal(), vertices, influences, dirty);
}

void GfxDeviceClient::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses)
{
    auto* client = static_cast<ClientGPUSkinningInfo*>(info);
    if (client == nullptr || m_Real == nullptr)
        return;
    if (WritesSkinningCommands())
    {
        // Null poses or a negative number give a count of 0. The matrices are copied into the
        // stream, which is why this call needs no fence where UpdateSkinSourceData does.
        const int32_t count = poses != nullptr ? std::max(boneCount, 0) : 0;
        m_Writer->WriteCommand(kGfxCmd_UpdateSkinBonePoses);
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(client->GetReal()));
        m_Writer->WriteValue<int32_t>(count);
        m_Writer->WriteBytes(poses, size_t(count) * sizeof(Matrix4x4f), 4);
        m_Writer->Submit();
        return;
    }
    DirectScope direct(*this);
    m_Real->UpdateSkinBonePoses(client->GetReal(), boneCount, poses);
}

namespace
{
ClientRenderSurface* NewClientRenderSurface(TextureID texture, int width, int height, uint32_t flags, bool color,
                                            int format, int dimension)
{
    auto* record = new ClientRenderSurface();
    record->texture = texture;
    record->width = width;
    record->height = height;
    record->flags = flags;
    record->colorSurface = color;
    record->format = format;
    record->dimension = dimension;
    return record;
}
} // namespace

// The handle can be used at once, although the real surface may not exist yet: later commands name
// the record, and the render thread finds its real surface there. Size, format and flags are
// stored in the record so that questions about the active target need no trip to the device.
RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int depth, int dimension, int format, uint32_t flags)
{
    ClientRenderSurface* record = NewClientRenderSurface(texture, width, height, flags, true, format, dimension);
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            record->real = m_Real->CreateRenderColorSurface(texture, width, height, samples, depth, dimension, format,
                                                            flags);
        return record;
    }
    // Every replay would make one more real surface for the same record, so a list that creates a
    // surface is not kept. The depth form below follows the same rule.
    m_Current->uncacheable = true;
    m_Writer->WriteCommand(kGfxCmd_CreateRenderColorSurface);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(record));
    m_Writer->WriteRecord(GfxCmdColorSurface{texture.m_ID, width, height, samples, depth, dimension, format, flags, 0},
                          8);
    return record;
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int dimension, int depthFormat, uint32_t flags)
{
    ClientRenderSurface* record = NewClientRenderSurface(texture, width, height, flags, false, depthFormat, dimension);
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            record->real = m_Real->CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat,
                                                            flags);
        return record;
    }
    m_Current->uncacheable = true;
    m_Writer->WriteCommand(kGfxCmd_CreateRenderDepthSurface);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(record));
    m_Writer->WriteRecord(GfxCmdDepthSurface{texture.m_ID, width, height, samples, dimension, depthFormat, flags}, 8);
    return record;
}

// The back-buffer records stay, as the real device keeps its back buffer.
void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    if (surface == nullptr || surface->backBuffer)
        return;
    // A surface may be destroyed while it is still bound. Its entries are cleared here, since the
    // size and format queries read the active targets and would otherwise look into freed memory.
    for (RenderSurfaceHandle& active : m_ActiveColors)
        if (active == surface)
            active = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    auto* record = static_cast<ClientRenderSurface*>(surface);
    // The caller's handle is cleared in both modes. When serializing, the record itself lives
    // until the render thread has run the command, because earlier commands in the stream may
    // still name it.
    surface = nullptr;
    if (!m_Serializing)
    {
        if (m_Real != nullptr && record->real != nullptr)
            m_Real->DestroyRenderSurface(record->real);
        delete record;
        return;
    }
    // The render thread destroys the real surface and frees the record.
    m_Current->uncacheable = true;
    WriteSurfaceCommand(kGfxCmd_DestroyRenderSurface, record);
}

void GfxDeviceClient::WriteSurfaceCommand(uint32_t command, RenderSurfaceHandle surface)
{
    m_Writer->WriteCommand(command);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(surface));
}

// Targets of different sizes are set all the same, after the error.
void GfxDeviceClient::CheckTargetDimensions(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth)
{
    // Only the first colour target is compared with the depth, and a back-buffer colour is left
    // out of the check.
    const RenderSurfaceBase* color = count > 0 && colors != nullptr ? colors[0] : nullptr;
    if (color == nullptr || color->backBuffer || depth == nullptr)
        return;
    if (color->width != depth->width || color->height != depth->height)
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
}

void GfxDeviceClient::SetTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                 int cubeFace, const uint32_t* flags)
{
    count = std::clamp(count, 0, 4);
    // All four slots are written each time. With a count of 2, slots 2 and 3 become null, so
    // nothing is left over from an earlier call that used more targets.
    for (int i = 0; i < 4; ++i)
        m_ActiveColors[i] = i < count && colors != nullptr ? colors[i] : nullptr;
    m_ActiveDepth = depth;
    CheckTargetDimensions(count, colors, depth);
    if (m_Serializing)
    {
        GfxCmdRenderTargets record{{}, reinterpret_cast<uintptr_t>(depth), count, mipLevel, cubeFace, 0};
        for (int i = 0; i < count; ++i)
            record.colors[i] = reinterpret_cast<uintptr_t>(m_ActiveColors[i]);
        // The flags have a command of their own because their value follows the record only in
        // that form; the reader knows from the command number whether there is one more value to
        // take.
        m_Writer->WriteCommand(flags != nullptr ? kGfxCmd_SetRenderTargetsWithFlags : kGfxCmd_SetRenderTargets);
        m_Writer->WriteRecord(record, 8);
        if (flags != nullptr)
            m_Writer->WriteValue<uint32_t>(*flags);
        m_Writer->Submit();
        return;
    }
    if (m_Real == nullptr)
        return GfxClientWithoutDevice<void>();
    RenderSurfaceHandle realColors[4] = {};
    for (int i = 0; i < count; ++i)
    {
        // The device gets real surfaces and not the client's records. A handle with no real
        // surface behind it is taken to mean the device's own back buffer, and the same goes for
        // the depth below.
        realColors[i] = GfxClientRealSurface(m_ActiveColors[i]);
        if (realColors[i] == nullptr)
            realColors[i] = m_Real->GetBackBufferColorSurface();
    }
    RenderSurfaceHandle realDepth = GfxClientRealSurface(depth);
    if (realDepth == nullptr)
        realDepth = m_Real->GetBackBufferDepthSurface();
    if (flags != nullptr)
        m_Real->SetRenderTargetsWithFlags(count, realColors, realDepth, mipLevel, cubeFace, *flags);
    else
        m_Real->SetRenderTargets(count, realColors, realDepth, mipLevel, cubeFace);
}

void GfxDeviceClient::SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                       int mipLevel, int cubeFace)
{
    SetTargets(count, colors, depth, mipLevel, cubeFace, nullptr);
}

void GfxDeviceClient::SetRenderTargetsWithFlags(int count, const RenderSurfaceHandle* colors,
                                                RenderSurfaceHandle depth, int mipLevel, int cubeFace, uint32_t flags)
{
    SetTargets(count, colors, depth, mipLevel, cubeFace, &flags);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->ResolveColorSurface(GfxClientRealSurface(source), GfxClientRealSurface(destination));
        return;
    }
    WriteSurfaceCommand(kGfxCmd_ResolveColorSurface, source);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(destination));
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (!m_Serializing)
    {
        if (m_Real == nullptr)
            return;
        // The record keeps its real handle whatever the device does to its copy.
        RenderSurfaceHandle real = GfxClientRealSurface(surface);
        return m_Real->DiscardContents(real);
    }
    WriteSurfaceCommand(kGfxCmd_DiscardContents, surface);
}

// The client keeps no pending load or resolve state of its own.
void GfxDeviceClient::IgnoreNextResolveOnActiveTargets()
{
}

void GfxDeviceClient::IgnoreNextResolveOnSurface(RenderSurfaceHandle)
{
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->ResolveDepthIntoTexture(GfxClientRealSurface(color), GfxClientRealSurface(depth));
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
    m_Writer->WriteRecord(GfxCmdSurfacePair{reinterpret_cast<uintptr_t>(color), reinterpret_cast<uintptr_t>(depth)}, 8);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < 4 ? m_ActiveColors[index] : nullptr;
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderDepthSurface() const
{
    return m_ActiveDepth;
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height, int format, int depthFormat) const
{
    // A const method, so the macro leaves an open recording cacheable. It is still costly while a
    // worker has the device: the worker gives up the context and takes it back, which makes two
    // waits for one question.
    GFX_CLIENT_DIRECT(IsRenderTargetSizeSupported(width, height, format, depthFormat));
}

void GfxDeviceClient::SetSurfaceHints(RenderSurfaceHandle surface, int hint, int value)
{
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->SetSurfaceHints(GfxClientRealSurface(surface), hint, value);
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_SetSurfaceHints);
    m_Writer->WriteRecord(GfxCmdSurfaceHints{reinterpret_cast<uintptr_t>(surface), hint, value}, 8);
}

// Ids come from the process-wide counter: no device call.
TextureID GfxDeviceClient::CreateTextureID()
{
    return GfxDevice::CreateTextureID();
}

void GfxDeviceClient::FreeTextureID(TextureID texture)
{
    GfxDevice::FreeTextureID(texture);
}

uint64_t GfxDeviceClient::TranslateNativeTexture(uint64_t nativeTexture)
{
    GFX_CLIENT_DIRECT(TranslateNativeTexture(nativeTexture));
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, uint64_t nativeTexture)
{
    GFX_CLIENT_DIRECT(RegisterNativeTexture(texture, nativeTexture));
}

void* GfxDeviceClient::WrapNativeTexture(void* nativeTexture)
{
    GFX_CLIENT_DIRECT(WrapNativeTexture(nativeTexture));
}

void GfxDeviceClient::ReleaseWrappedNativeTexture(void* wrapped)
{
    GFX_CLIENT_DIRECT(ReleaseWrappedNativeTexture(wrapped));
}

uint32_t GfxDeviceClient::GetNativeTextureName(TextureID texture)
{
    GFX_CLIENT_DIRECT(GetNativeTextureName(texture));
}

// Uploads travel with their bytes (inline, or chunked above half the ring);
// a list that uploads is not kept.
void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                      int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                      int skippedMipLevels, int lightmapFormat, int colorSpace)
{
    if (!m_Serializing)
        return m_Real->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                                       skippedMipLevels, lightmapFormat, colorSpace);
    m_Current->uncacheable = true;
    // The same number goes into the record and sizes the payload, so the reader stays in step.
    // Null data or a size of 0 or less sends the record with no bytes behind it.
    const int32_t bytes = data != nullptr && dataSize > 0 ? dataSize : 0;
    m_Writer->WriteCommand(kGfxCmd_UploadTexture2D);
    m_Writer->WriteRecord(GfxCmdTextureUpload{texture.m_ID, dimension, bytes,
                                              {width, height, int32_t(format), mipCount, int32_t(uploadFlags),
                                               skippedMipLevels, lightmapFormat, colorSpace}},
                          8);
    m_Writer->WritePayload(data, size_t(bytes));
}

// Three kinds of upload share one record with seven numbers, whose meaning depends on the command.
// Kinds that need fewer fill up with zeros, so the order in each caller has to match what the
// reader of that command takes from each place.
void GfxDeviceClient::WriteOtherUpload(uint32_t command, TextureID texture, const uint8_t* data, int dataSize,
                                       const int32_t (&values)[7])
{
    m_Current->uncacheable = true;
    const int32_t bytes = data != nullptr && dataSize > 0 ? dataSize : 0;
    GfxCmdTextureUploadOther record{texture.m_ID, bytes, {}};
    std::memcpy(record.values, values, sizeof(record.values));
    m_Writer->WriteCommand(command);
    m_Writer->WriteRecord(record, 8);
    m_Writer->WritePayload(data, size_t(bytes));
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, TextureFormat format, int colorSpace)
{
    if (!m_Serializing)
        return m_Real->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format,
                                              colorSpace);
    WriteOtherUpload(kGfxCmd_UploadTextureSubData2D, texture, data, dataSize,
                     {mipLevel, x, y, width, height, int32_t(format), colorSpace});
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                        TextureFormat format, int mipCount, int colorSpace)
{
    if (!m_Serializing)
        return m_Real->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, colorSpace);
    WriteOtherUpload(kGfxCmd_UploadTextureCube, texture, data, dataSize,
                     {faceDataSize, size, int32_t(format), mipCount, colorSpace, 0, 0});
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                      int depth, TextureFormat format, int mipCount)
{
    if (!m_Serializing)
        return m_Real->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount);
    WriteOtherUpload(kGfxCmd_UploadTexture3D, texture, data, dataSize,
                     {width, height, depth, int32_t(format), mipCount, 0, 0});
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (!m_Serializing)
        return m_Real->DeleteTexture(texture);
    m_Writer->WriteCommand(kGfxCmd_DeleteTexture);
    m_Writer->WriteValue<uint64_t>(texture.m_ID);
}

// Answered by the render thread into the caller's slot; a list that asks
// is not kept (the answer is waited for at once).
void GfxDeviceClient::SyncQueryPair(int& first, int& second)
{
    if (m_Real == nullptr)
        return GfxClientWithoutDevice<void>();
    if (!WorkerHoldsDevice())
        return m_Real->SyncQueryPair(first, second);
    NoteDirectCallWhileRecording();
    // Both start at 1, which is what the caller gets if the command leaves them untouched. The
    // array is on this stack and the command holds its address, so the wait below is required.
    int32_t result[2] = {1, 1};
    m_RingWriter->WriteCommand(kGfxCmd_SyncQueryPair);
    m_RingWriter->WriteRecord(GfxCmdSyncQueryPair{result}, 8);
    SubmitAndWait();
    first = result[0];
    second = result[1];
}

// The region's bytes travel with the command; a list that sends one is not
// kept.
void GfxDeviceClient::SendDataRegion(const void* data, int size)
{
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->SendDataRegion(data, size);
        return;
    }
    NoteDirectCallWhileRecording();
    const bool hasBytes = data != nullptr && size > 0;
    m_Writer->WriteCommand(kGfxCmd_SendDataRegion);
    // The record's second field says whether a payload follows. The reader depends on it, since
    // nothing is written behind the record for an empty region.
    m_Writer->WriteRecord(GfxCmdDataRegion{hasBytes ? size : 0, hasBytes ? 1 : 0}, 8);
    if (hasBytes)
        m_Writer->WritePayload(data, size_t(size));
    m_Writer->Submit();
}

bool GfxDeviceClient::PresentsAfterEndFrame() const
{
    return m_Real == nullptr || m_Real->PresentsAfterEndFrame();
}

// The client runs at most one frame ahead of the worker: a frame begins
// only after the worker has presented the last one.
void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    TakeBackBufferSize();
    // A frame starts at the back buffer.
    std::fill(std::begin(m_ActiveColors), std::end(m_ActiveColors), nullptr);
    m_ActiveColors[0] = m_BackBufferColor;
    m_ActiveDepth = m_BackBufferDepth;
    if (!m_Serializing)
        return m_Real->BeginFrame();
    if (m_PresentPending)
    {
        // Everything written so far is published before the wait, so the present that this thread
        // is about to wait for cannot be stuck on this side.
        m_Writer->Submit();
        // Without a worker nobody signals the present: nothing to wait for.
        if (m_Worker != nullptr)
            m_Worker->WaitPresented();
        m_PresentPending = false;
    }
    m_Writer->WriteCommand(kGfxCmd_BeginFrame);
    m_Writer->Submit();
}

// Outside a frame there is nothing to end: the real device would close a
// frame it never began.
void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    // Cleared before the early return of the direct path, so a second EndFrame in a row does
    // nothing in either mode.
    m_InsideFrame = false;
    // Before the device's end of frame, which frees what nothing holds.
    ReleaseUnheldRasterStates();
    if (!m_Serializing)
        return m_Real->EndFrame();
    m_Writer->WriteCommand(kGfxCmd_EndFrame);
    m_Writer->Submit();
}

void GfxDeviceClient::PresentToScreen()
{
    PresentFrame(nullptr);
}

// Only the first present since the last frame began asks for a signal, so
// the next BeginFrame waits once.
void GfxDeviceClient::PresentFrame(const void* presentRegion)
{
    if (!m_Serializing)
        return m_Real->PresentToScreen();
    // The old value decides who asks for the signal: a first present sends 1, and a second one
    // before the next BeginFrame finds the flag set and sends 0. Two requests for one wait would
    // leave a signal over for a later frame.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    m_Writer->WriteCommand(kGfxCmd_PresentFrame);
    m_Writer->WriteRecord(GfxCmdPresent{uint8_t(wasPending ? 0 : 1), uint8_t(presentRegion != nullptr ? 1 : 0), {0, 0},
                                        m_PresentCount},
                          4);
    // The region's bytes are there only when the record's second field says so. On the direct path
    // the region is not used.
    if (presentRegion != nullptr)
        m_Writer->WriteBytes(presentRegion, kGfxPresentRegionBytes, 4);
    m_Writer->Submit();
}

// Without a real device there is no context to lose.
bool GfxDeviceClient::IsValidState()
{
    if (m_Real == nullptr)
        return true;
    GFX_CLIENT_DIRECT(IsValidState());
}

bool GfxDeviceClient::CanBeginFrame() const
{
    GFX_CLIENT_DIRECT(CanBeginFrame());
}

// The client's buffers keep their own lost flags, so the real device's
// recovery cannot mark them; a frame begun before the loss is ended and
// begun again around that recovery.
bool GfxDeviceClient::RecoverFromInvalidState()
{
    if (IsValidState())
        return true;
    if (m_Renderer == kGfxRendererGLES20 || m_Renderer == kGfxRendererGLES20Alt)
        MarkAllVBOsLost(*this);
    ReloadGraphicsResources(1);
    // Saved because EndFrame clears m_InsideFrame, and the frame has to be begun again only if
    // there was one.
    const bool endedFrame = m_InsideFrame;
    if (endedFrame)
        EndFrame();
    bool recovered = false;
    {
        // The braces end the hold before BeginFrame is called, so that the new frame goes the
        // usual way, through the worker where there is one.
        DirectScope direct(*this, true);
        recovered = m_Real->RecoverFromInvalidState();
    }
    // After a failed recovery the frame stays closed. The caller's own EndFrame then returns at
    // once, as m_InsideFrame is already false.
    if (endedFrame && recovered)
        BeginFrame();
    return recovered;
}

void GfxDeviceClient::NotifyBackend()
{
    GFX_CLIENT_DIRECT(NotifyBackend());
}

// Waited for at once through the ring, also while recording: a list that
// waits is not kept.
void GfxDeviceClient::FinishRendering()
{
    if (m_Real != nullptr && !WorkerHoldsDevice())
        return m_Real->FinishRendering();
    NoteDirectCallWhileRecording();
    m_RingWriter->WriteCommand(kGfxCmd_FinishRendering);
    SubmitAndWait();
}

void GfxDeviceClient::WaitForFence(uint32_t fence)
{
    WaitOnCPUFence(fence);
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    // An unthreaded client has nothing to wait for: it hands out 0, and WaitOnCPUFence returns at
    // once for it.
    if (!m_Threaded)
        return 0;
    // The fence goes to the ring and never into a list. m_IssuedFences counts the commands written
    // and the worker counts those it reaches, and a fence replayed from a list would be counted
    // more than once on that side.
    m_RingWriter->WriteCommand(kGfxCmd_InsertCPUFence);
    m_RingWriter->Submit();
    return ++m_IssuedFences;
}

// Fences count up and may wrap: compared by signed difference.
void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // A fence is valid if it was issued at or before the latest one. With 4 issued, fence 5 gives
    // 1 and is refused. Just after the counter wraps, with 2 issued, fence 4294967295 gives -3 and
    // is rightly taken as older.
    ORVEL_GUARD(static_cast<int32_t>(fence - m_IssuedFences) <= 0, "CPU fence is invalid or very old!");
    // The fence may still be unpublished, in which case the worker could not reach it and the loop
    // below would not end.
    m_RingWriter->Submit();
    // The stream's consumer outside the client reports no progress.
    if (m_Worker == nullptr)
        return;
    // Polls once a millisecond. With 7 reached and fence 9 the difference is -2 and the loop
    // sleeps; at 9 or later it ends.
    while (static_cast<int32_t>(m_Worker->GetReachedFence() - fence) < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The shape is drawn with the client's own immediate-mode calls.
void GfxDeviceClient::ImmediateShape(int shape, float x, float y, float z, float size)
{
    GfxDevice::ImmediateShape(shape, x, y, z, size);
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serializing)
        return m_Real->ImmediateVertex(x, y, z);
    WriteVector3(kGfxCmd_ImmediateVertex, x, y, z);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serializing)
        return m_Real->ImmediateNormal(x, y, z);
    WriteVector3(kGfxCmd_ImmediateNormal, x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serializing)
        return m_Real->ImmediateColor(r, g, b, a);
    m_Writer->WriteCommand(kGfxCmd_ImmediateColor);
    m_Writer->WriteRecord(ColorRGBA(r, g, b, a), 4);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serializing)
        return m_Real->ImmediateTexCoordAll(x, y, z);
    WriteVector3(kGfxCmd_ImmediateTexCoordAll, x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_Serializing)
        return m_Real->ImmediateTexCoord(unit, x, y, z);
    m_Writer->WriteCommand(kGfxCmd_ImmediateTexCoord);
    m_Writer->WriteRecord(GfxCmdImmediateTexCoord{unit, x, y, z}, 4);
}

void GfxDeviceClient::ImmediateBegin(int primitiveType)
{
    if (!m_Serializing)
        return m_Real->ImmediateBegin(primitiveType);
    m_Writer->WriteCommand(kGfxCmd_ImmediateBegin);
    m_Writer->WriteValue<int32_t>(primitiveType);
}

void GfxDeviceClient::ImmediateEnd()
{
    if (!m_Serializing)
        return m_Real->ImmediateEnd();
    m_Writer->WriteCommand(kGfxCmd_ImmediateEnd);
}

bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba)
{
    if (m_Real != nullptr && !WorkerHoldsDevice())
        return m_Real->CaptureScreenshot(x, y, width, height, rgba);
    NoteDirectCallWhileRecording();
    // Starts at 0, so the call reports failure if nobody answers. The render thread writes both
    // this byte and the caller's pixels through the addresses in the record before it replies.
    // ReadbackImage below works the same way.
    uint8_t result = 0;
    m_RingWriter->WriteCommand(kGfxCmd_CaptureScreenshot);
    m_RingWriter->WriteRecord(GfxCmdScreenshot{x, y, width, height, rgba, &result}, 8);
    SubmitAndWait();
    return result != 0;
}

bool GfxDeviceClient::ReadbackImage(void* image, int x, int y, int width, int height, int destX, int destY)
{
    if (m_Real != nullptr && !WorkerHoldsDevice())
        return m_Real->ReadbackImage(image, x, y, width, height, destX, destY);
    NoteDirectCallWhileRecording();
    uint8_t result = 0;
    m_RingWriter->WriteCommand(kGfxCmd_ReadbackImage);
    m_RingWriter->WriteRecord(GfxCmdReadbackImage{image, x, y, width, height, destX, destY, &result}, 8);
    SubmitAndWait();
    return result != 0;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->GrabIntoRenderTexture(GfxClientRealSurface(color), GfxClientRealSurface(depth), x, y, width, height);
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    m_Writer->WriteRecord(GfxCmdGrab{reinterpret_cast<uintptr_t>(color), reinterpret_cast<uintptr_t>(depth), x, y,
                                     width, height},
                          8);
    m_Writer->Submit();
}

// The real buffers prepare their draws on the real device themselves.
void GfxDeviceClient::BeforeDrawCall(bool)
{
}

// The real device counts the draws its buffers make.
void GfxDeviceClient::DrawCallHook()
{
}

bool GfxDeviceClient::IsPositionRequiredForTexGen(int unit) const
{
    // A vertex program generates its own coordinates.
    if (m_Current->stageActive[kShaderVertex])
        return false;
    // The range test also keeps the shift within the mask's 32 bits; a unit outside it needs no
    // position.
    return unit >= 0 && unit < 32 && (m_TexGenPositionMask & (1u << unit)) != 0;
}

bool GfxDeviceClient::IsNormalRequiredForTexGen(int unit) const
{
    // A vertex program generates its own coordinates.
    if (m_Current->stageActive[kShaderVertex])
        return false;
    return unit >= 0 && unit < 32 && (m_TexGenNormalMask & (1u << unit)) != 0;
}

bool GfxDeviceClient::IsPositionRequiredForTexGenAnyUnit() const
{
    // A vertex program generates its own coordinates.
    if (m_Current->stageActive[kShaderVertex])
        return false;
    return m_TexGenPositionMask != 0;
}

bool GfxDeviceClient::IsNormalRequiredForTexGenAnyUnit() const
{
    // A vertex program generates its own coordinates.
    if (m_Current->stageActive[kShaderVertex])
        return false;
    return m_TexGenNormalMask != 0;
}

// The hook's data is read in place: the call returns after the render
// thread ran it.
void GfxDeviceClient::ForwardedHook(int kind, const void* data)
{
    if (m_Real == nullptr)
        return GfxClientWithoutDevice<void>();
    if (!WorkerHoldsDevice())
        return m_Real->ForwardedHook(kind, data);
    NoteDirectCallWhileRecording();
    m_RingWriter->WriteCommand(kGfxCmd_ForwardedHook);
    m_RingWriter->WriteRecord(GfxCmdForwardedHook{kind, 0, data}, 8);
    SubmitAndWait();
}

// Statistics: the client times its own frame (without the time it waited for
// room in the ring) and keeps the counters the render thread last
// published; the worker keeps the device's.
void GfxDeviceClient::ResetFrameStats()
{
    m_Stats.ClearCounters();
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->ResetFrameStats();
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_ResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    m_Stats.BeginTimer();
    // The ring's stall time is a running total, so its value at the start is noted and
    // EndFrameStats can take the difference for this frame alone.
    m_WriterStallAtFrameStart = m_Stream.WriterStallSeconds();
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->BeginFrameStats();
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_BeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndFrameTimer();
    const double stalled = m_Stream.WriterStallSeconds() - m_WriterStallAtFrameStart;
    // A frame of 20 ms in which this thread waited 5 ms for room in the ring counts as 15 ms. The
    // result is kept from going below 0, since the two times are measured separately.
    m_Stats.frameTime = std::max(0.0F, m_Stats.frameTime - static_cast<float>(stalled));
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->EndFrameStats();
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_EndFrameStats);
}

const GfxDeviceStats& GfxDeviceClient::GetFrameStats()
{
    // The returned snapshot has this thread's own values as of now. The command is written but not
    // waited for, so the other values are whatever the snapshot held before. The reference stays
    // the same object from call to call, and its contents change with the next one.
    m_SnapshotStats.CopyMainThreadValues(m_Stats);
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->GetFrameStats();
    }
    else
    {
        m_Writer->WriteCommand(kGfxCmd_GetFrameStats);
    }
    return m_SnapshotStats;
}

GfxDeviceStats& GfxDeviceClient::SynchronizeStats()
{
    // The opposite direction of GetFrameStats: the snapshot's main-thread values go back into the
    // live statistics, which are then returned for writing.
    m_Stats.CopyMainThreadValues(m_SnapshotStats);
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->SynchronizeStats();
    }
    else
    {
        m_Writer->WriteCommand(kGfxCmd_SynchronizeStats);
    }
    return m_Stats;
}

void GfxDeviceClient::StatsHook()
{
    if (m_Worker != nullptr)
    {
        // Takes what the worker published earlier and then asks for the next publication without
        // waiting, so the device counters seen here lag behind. Without a worker they are copied
        // straight from the real device.
        m_Worker->CopyStats(m_Stats);
        m_RingWriter->WriteCommand(kGfxCmd_StatsHook);
        return;
    }
    if (m_Real != nullptr)
        m_Stats.CopyDeviceCounters(m_Real->GetStats());
}

// The size of the active colour target, from the client's own records.
int GfxDeviceClient::GetCurrentTargetWidth() const
{
    // The cast holds because the targets are records made by this client. With no colour target
    // the size is 0, and the height below is found the same way.
    const ClientRenderSurface* color = static_cast<const ClientRenderSurface*>(m_ActiveColors[0]);
    return color != nullptr ? color->width : 0;
}

int GfxDeviceClient::GetCurrentTargetHeight() const
{
    const ClientRenderSurface* color = static_cast<const ClientRenderSurface*>(m_ActiveColors[0]);
    return color != nullptr ? color->height : 0;
}

// Answered from the client's own targets: the real device's answer reads
// the render thread's targets, which lag behind the client's.
int GfxDeviceClient::GetDefaultRenderTextureFormat() const
{
    if (m_Real == nullptr || m_Renderer != kGfxRendererGLES20)
        return 0;
    const RenderSurfaceBase* color = m_ActiveColors[0];
    // A texture target offers its own format; the back buffer, or no target at all, takes the
    // format that the GLES20 helper gives for a null surface.
    int candidate = color != nullptr && !color->backBuffer ? color->format : GetRenderSurfaceFormatGLES20(nullptr);
    // A depth or shadow-map target's colour stand-in says nothing of colour.
    constexpr int kDepthFormat = 1;
    constexpr int kShadowMapFormat = 3;
    if (candidate == kDepthFormat || candidate == kShadowMapFormat)
        candidate = GetRenderSurfaceFormatGLES20(nullptr);
    // The range is tested first because the candidate then indexes the support table. An unknown
    // or unsupported format becomes 0.
    const bool known = candidate >= 0 && candidate < GraphicsCapabilities::kRenderTextureFormatCount;
    return known && GetGraphicsCaps().supportsRenderTextureFormat[candidate] ? candidate : 0;
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat() const
{
    constexpr int kHalfFloatFormat = 2;
    // Half float is the answer unless a GLES20 device reports that it lacks the format; only then
    // is the ordinary default used. A client without a device therefore gets half float.
    if (m_Real != nullptr && m_Renderer == kGfxRendererGLES20 &&
        !GetGraphicsCaps().supportsRenderTextureFormat[kHalfFloatFormat])
        return GetDefaultRenderTextureFormat();
    return kHalfFloatFormat;
}

// The client holds no device objects of its own to reset.
void GfxDeviceClient::ResetDeviceObjects()
{
}

void* GfxDeviceClient::GetNativeDevice()
{
    GFX_CLIENT_DIRECT(GetNativeDevice());
}

void* GfxDeviceClient::GetNativeTexture(TextureID texture)
{
    GFX_CLIENT_DIRECT(GetNativeTexture(texture));
}

// The callbacks run on the render thread, between the real device's own
// state resets.
void GfxDeviceClient::RunPluginRenderCallbacks(int eventID)
{
    if (!m_Serializing)
    {
        if (m_Real != nullptr)
            m_Real->RunPluginRenderCallbacks(eventID);
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_RunPluginRenderCallbacks);
    m_Writer->WriteValue<int32_t>(eventID);
}

// Buffer ids come from the process-wide counter: no device call.
int GfxDeviceClient::CreateBufferID()
{
    return GfxDevice::CreateBufferID();
}

void GfxDeviceClient::FreeBufferID(int id)
{
    GfxDevice::FreeBufferID(id);
}

namespace
{
int GfxClientComputeCount(int count)
{
    // Several methods keep arrays of kMaxComputeBuffers entries on the stack, so counts from
    // callers are limited before they are used as an index. Entries past the limit are ignored,
    // and a negative count becomes 0.
    return std::clamp(count, 0, kMaxComputeBuffers);
}

ClientComputeProgram* GfxClientProgramBox(ComputeProgramHandle handle)
{
    // The handle is an integer that carries the address of the client's box, so 0 becomes a null
    // pointer and has to be tested by the caller.
    return reinterpret_cast<ClientComputeProgram*>(handle);
}

ClientComputeConstantBuffer* GfxClientBufferRecord(ComputeBufferHandle handle)
{
    return reinterpret_cast<ClientComputeConstantBuffer*>(handle);
}
} // namespace

// The bytes travel with the command; a list that writes a buffer is not kept.
void GfxDeviceClient::WriteBufferData(int id, const void* data, int size)
{
    if (!m_Serializing)
        return m_Real->WriteBufferData(id, data, size);
    NoteDirectCallWhileRecording();
    const size_t bytes = data != nullptr && size > 0 ? size_t(size) : 0;
    m_Writer->WriteCommand(kGfxCmd_WriteBufferData);
    // The id is widened with its sign: -1 becomes 64 set bits, and a reader that narrows it back
    // to an int gets -1 again. A direct cast would depend on the reader doing the same.
    m_Writer->WriteValue<uint64_t>(uint64_t(int64_t(id)));
    m_Writer->WriteValue<uint64_t>(bytes);
    // The byte count was written just before, since the reader needs it to know how much to
    // collect. Null data or a size of 0 or less gives a count of 0.
    m_Writer->WriteChunkedArray(data, bytes);
}

// Answered into the caller's memory before the call returns; a list that
// asks is not kept (the answer is waited for at once).
void GfxDeviceClient::ReadBufferData(int id, void* destination, int size)
{
    if (m_Real == nullptr)
        return GfxClientWithoutDevice<void>();
    if (!WorkerHoldsDevice())
        return m_Real->ReadBufferData(id, destination, size);
    NoteDirectCallWhileRecording();
    m_RingWriter->WriteCommand(kGfxCmd_ReadBufferData);
    m_RingWriter->WriteValue<uint64_t>(uint64_t(int64_t(id)));
    m_RingWriter->WriteValue<uint64_t>(uint64_t(int64_t(size)));
    // The caller's own memory is named in the command and filled by the render thread, so it has
    // to stay valid until the wait below is over; the acquire fence after it makes the bytes
    // visible here.
    m_RingWriter->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(destination));
    SubmitAndWait();
    std::atomic_thread_fence(std::memory_order_acquire);
}

void GfxDeviceClient::CopyBufferCounter(int source, int destination, int offset)
{
    if (!m_Serializing)
        return m_Real->CopyBufferCounter(source, destination, offset);
    m_Writer->WriteCommand(kGfxCmd_CopyBufferCounter);
    m_Writer->WriteValue<uint64_t>(uint64_t(int64_t(source)));
    m_Writer->WriteValue<uint64_t>(uint64_t(int64_t(destination)));
    m_Writer->WriteValue<int32_t>(offset);
}

void GfxDeviceClient::BindOutputTexture(int index, TextureID texture)
{
    if (!m_Serializing)
        return m_Real->BindOutputTexture(index, texture);
    m_Writer->WriteCommand(kGfxCmd_BindOutputTexture);
    m_Writer->WriteValue<int32_t>(index);
    m_Writer->WriteValue<uint64_t>(texture.m_ID);
}

void GfxDeviceClient::BindOutputBuffer(int index, int id)
{
    if (!m_Serializing)
        return m_Real->BindOutputBuffer(index, id);
    m_Writer->WriteCommand(kGfxCmd_BindOutputBuffer);
    m_Writer->WriteValue<int32_t>(index);
    m_Writer->WriteValue<uint64_t>(uint64_t(int64_t(id)));
}

void GfxDeviceClient::ClearOutputBindings()
{
    if (!m_Serializing)
        return m_Real->ClearOutputBindings();
    m_Writer->WriteCommand(kGfxCmd_ClearOutputBindings);
}

// The caller gets the client's box at once; the render thread puts the real
// program into it. A list that makes a program is not kept.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    auto* box = new ClientComputeProgram();
    if (!m_Serializing)
    {
        box->real = m_Real->CreateComputeProgram(code, size);
        return reinterpret_cast<ComputeProgramHandle>(box);
    }
    NoteDirectCallWhileRecording();
    const size_t bytes = code != nullptr ? size : 0;
    m_Writer->WriteCommand(kGfxCmd_CreateComputeProgram);
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(box));
    m_Writer->WriteValue<uint64_t>(bytes);
    // The program's code is copied into the stream, so the caller may free it after the call. Null
    // code is sent as 0 bytes whatever size says.
    m_Writer->WriteChunkedArray(code, bytes);
    return reinterpret_cast<ComputeProgramHandle>(box);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ClientComputeProgram* box = GfxClientProgramBox(program);
    if (box == nullptr)
        return;
    // The caller's handle is cleared in both modes before the box goes away. The box itself must
    // outlive the commands already in the ring that name it, which is why the render thread frees
    // it when serializing.
    program = 0;
    if (m_Serializing)
    {
        // The render thread destroys the real program and frees the box
        // (once: a list that does so is not kept).
        NoteDirectCallWhileRecording();
        m_Writer->WriteCommand(kGfxCmd_DestroyComputeProgram);
        m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(box));
        return;
    }
    m_Real->DestroyComputeProgram(box->real);
    delete box;
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferHandle* handles)
{
    count = GfxClientComputeCount(count);
    ClientComputeConstantBuffer* records[kMaxComputeBuffers] = {};
    for (int i = 0; i < count; ++i)
    {
        records[i] = new ClientComputeConstantBuffer();
        // The sizes are not part of the command. They are stored in the records before the
        // addresses are written, and that is where the render thread can find them.
        records[i]->size = sizes[i];
        // The handles are valid on return in both modes, even though the real buffers may be made
        // later. Entries of the caller's array past the clamped count are left as they were.
        handles[i] = reinterpret_cast<ComputeBufferHandle>(records[i]);
    }
    if (m_Serializing)
    {
        m_Writer->WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
        m_Writer->WriteValue<int32_t>(count);
        for (int i = 0; i < count; ++i)
            m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(records[i]));
        m_Writer->Submit();
        return;
    }
    ComputeBufferHandle real[kMaxComputeBuffers] = {};
    m_Real->CreateComputeConstantBuffers(count, sizes, real);
    for (int i = 0; i < count; ++i)
        records[i]->real = real[i];
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, const ComputeBufferHandle* handles)
{
    count = GfxClientComputeCount(count);
    if (m_Serializing)
    {
        // The render thread takes the real buffers and frees the records
        // (once: a list that does so is not kept).
        NoteDirectCallWhileRecording();
        m_Writer->WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        m_Writer->WriteValue<int32_t>(count);
        for (int i = 0; i < count; ++i)
            m_Writer->WriteValue<uint64_t>(uint64_t(handles[i]));
        m_Writer->Submit();
    }
    else
    {
        ComputeBufferHandle real[kMaxComputeBuffers] = {};
        // Counted apart from the loop index because null handles are skipped: for A, 0, B the
        // device gets two real buffers next to each other and a count of 2. The serialized path
        // sends the zero along and keeps the count of 3.
        int realCount = 0;
        for (int i = 0; i < count; ++i)
        {
            if (ClientComputeConstantBuffer* record = GfxClientBufferRecord(handles[i]))
            {
                real[realCount++] = record->real;
                delete record;
            }
        }
        m_Real->DestroyComputeConstantBuffers(realCount, real);
    }
    // The caller's entries are gone now.
    auto* entries = const_cast<ComputeBufferHandle*>(handles);
    // The parameter is declared const, yet its entries are set to 0, so the caller's array must be
    // in writable memory.
    std::fill(entries, entries + count, ComputeBufferHandle(0));
}

void GfxDeviceClient::CreateBuffer(int id, int count, int stride, uint32_t flags)
{
    if (!m_Serializing)
        return m_Real->CreateBuffer(id, count, stride, flags);
    m_Writer->WriteCommand(kGfxCmd_CreateBuffer);
    m_Writer->WriteValue<uint64_t>(uint64_t(int64_t(id)));
    m_Writer->WriteValue<uint64_t>(uint64_t(int64_t(count)));
    m_Writer->WriteValue<uint64_t>(uint64_t(int64_t(stride)));
    m_Writer->WriteValue<int32_t>(int32_t(flags));
}

void GfxDeviceClient::DestroyBuffer(int id)
{
    if (!m_Serializing)
        return m_Real->DestroyBuffer(id);
    if (id == 0)
        return;
    m_Writer->WriteCommand(kGfxCmd_DestroyBuffer);
    m_Writer->WriteValue<uint64_t>(uint64_t(int64_t(id)));
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const ComputeBufferHandle* buffers, uint32_t dirtyMask,
                                                   const void* data, size_t dataSize, const uint32_t* sizes,
                                                   const uint32_t* offsets, const int* bindPoints)
{
    count = GfxClientComputeCount(count);
    if (count == 0)
        return;
    if (!m_Serializing)
    {
        ComputeBufferHandle real[kMaxComputeBuffers] = {};
        for (int i = 0; i < count; ++i)
        {
            const ClientComputeConstantBuffer* record = GfxClientBufferRecord(buffers[i]);
            // A null handle stays 0 in the device's array instead of being left out, because
            // sizes, offsets and bind points are matched to it by position.
            real[i] = record != nullptr ? record->real : 0;
        }
        return m_Real->UpdateComputeConstantBuffers(count, real, dirtyMask, data, dataSize, sizes, offsets,
                                                    bindPoints);
    }
    const size_t bytes = data != nullptr ? dataSize : 0;
    m_Writer->WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    m_Writer->WriteValue<int32_t>(count);
    m_Writer->WriteValue<int32_t>(int32_t(dirtyMask));
    // The four values of one buffer are written together, buffer after buffer, and not as four
    // arrays; the reader has to take them in this order. The shared data block comes last, behind
    // its size.
    for (int i = 0; i < count; ++i)
    {
        m_Writer->WriteValue<uint64_t>(uint64_t(buffers[i]));
        m_Writer->WriteValue<int32_t>(int32_t(sizes[i]));
        m_Writer->WriteValue<int32_t>(int32_t(offsets[i]));
        m_Writer->WriteValue<int32_t>(bindPoints[i]);
    }
    m_Writer->WriteValue<uint64_t>(bytes);
    m_Writer->WriteChunkedArray(data, bytes);
    m_Writer->Submit();
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    if (!m_Serializing)
        return m_Real->UpdateComputeResources(bindings);
    // Each count is clamped once, and the same number is both written and used for its loop, so
    // the count in the stream matches the entries that follow. The groups go out as textures,
    // samplers, inputs and outputs.
    const int textures = GfxClientComputeCount(bindings.textureCount);
    const int samplers = GfxClientComputeCount(bindings.samplerCount);
    const int inputs = GfxClientComputeCount(bindings.inputCount);
    const int outputs = GfxClientComputeCount(bindings.outputCount);
    m_Writer->WriteCommand(kGfxCmd_UpdateComputeResources);
    m_Writer->WriteValue<int32_t>(textures);
    for (int i = 0; i < textures; ++i)
    {
        m_Writer->WriteValue<uint64_t>(uint64_t(bindings.textures[i]));
        m_Writer->WriteValue<int32_t>(bindings.textureBindPoints[i]);
    }
    m_Writer->WriteValue<int32_t>(samplers);
    for (int i = 0; i < samplers; ++i)
        m_Writer->WriteValue<int32_t>(bindings.samplers[i]);
    m_Writer->WriteValue<int32_t>(inputs);
    for (int i = 0; i < inputs; ++i)
    {
        m_Writer->WriteValue<uint64_t>(uint64_t(bindings.inputBuffers[i]));
        m_Writer->WriteValue<int32_t>(bindings.inputBindPoints[i]);
    }
    m_Writer->WriteValue<int32_t>(outputs);
    for (int i = 0; i < outputs; ++i)
    {
        m_Writer->WriteValue<uint64_t>(uint64_t(bindings.outputBuffers[i]));
        m_Writer->WriteValue<uint64_t>(uint64_t(bindings.outputSecondValues[i]));
        m_Writer->WriteValue<int32_t>(bindings.outputBindPoints[i]);
    }
    m_Writer->Submit();
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, int x, int y, int z)
{
    const ClientComputeProgram* box = GfxClientProgramBox(program);
    if (box == nullptr)
        return;
    if (!m_Serializing)
        return m_Real->DispatchComputeProgram(box->real, x, y, z);
    m_Writer->WriteCommand(kGfxCmd_DispatchComputeProgram);
    // The box's address is sent, not the real program, which the render thread may not have made
    // yet. A null program was turned away above, so nothing is dispatched for it.
    m_Writer->WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(box));
    m_Writer->WriteValue<int32_t>(x);
    m_Writer->WriteValue<int32_t>(y);
    m_Writer->WriteValue<int32_t>(z);
}

void GfxDeviceClient::DrawWithoutGeometry(int primitiveType, int vertexCount, int instanceCount)
{
    if (!m_Serializing)
        return m_Real->DrawWithoutGeometry(primitiveType, vertexCount, instanceCount);
    m_Writer->WriteCommand(kGfxCmd_DrawWithoutGeometry);
    m_Writer->WriteValue<int32_t>(primitiveType);
    m_Writer->WriteValue<int32_t>(vertexCount);
    m_Writer->WriteValue<int32_t>(instanceCount);
}

void GfxDeviceClient::DrawWithoutGeometryIndirect(int primitiveType, int bufferId, int offset)
{
    if (!m_Serializing)
        return m_Real->DrawWithoutGeometryIndirect(primitiveType, bufferId, offset);
    m_Writer->WriteCommand(kGfxCmd_DrawWithoutGeometryIndirect);
    m_Writer->WriteValue<int32_t>(primitiveType);
    m_Writer->WriteValue<uint64_t>(uint64_t(int64_t(bufferId)));
    m_Writer->WriteValue<int32_t>(offset);
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    if (!m_Serializing)
        return m_Real->SetStereoTarget(eye);
    m_Writer->WriteCommand(kGfxCmd_SetStereoTarget);
    m_Writer->WriteValue<int32_t>(eye);
}

// Threaded, the answer of the render thread is not waited for: the device
// operation answers 0 on every device here.
int GfxDeviceClient::SetDisplayTarget(int displayIndex)
{
    if (!m_Serializing)
        return m_Real->SetDisplayTarget(displayIndex);
    m_Writer->WriteCommand(kGfxCmd_SetDisplayTarget);
    m_Writer->WriteValue<int32_t>(displayIndex);
    return 0;
}

namespace
{
GfxClientStreamConsumer s_GfxClientStreamConsumer = nullptr;
} // namespace

// The consumer is read once, while CreateGfxDeviceClient builds a client without a worker. It has
// to be set before that call; a later change does not reach a client that already exists.
void SetGfxClientStreamConsumer(GfxClientStreamConsumer consumer)
{
    s_GfxClientStreamConsumer = consumer;
}

// The flags choose among three results: the bare device, a client with no device whose stream goes
// to the registered consumer, or a client wrapped round a newly made device, with or without a
// worker. A device that cannot be threaded is returned without a client, and a failed creation
// gives null.
GfxDevice* CreateGfxDeviceClient(int renderer, int flags, uint32_t bufferSize)
{
    if ((flags & kGfxCreateDirect) != 0)
        return CreateGfxDevice(renderer, flags & kGfxCreateThreaded);
    if ((flags & kGfxCreateNoWorker) != 0)
    {
        const bool threaded = (flags & kGfxCreateThreaded) != 0;
        ConsolePrint("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
        SetGfxClientMode(threaded ? 1 : 2);
        auto* client = new GfxDeviceClient(bufferSize);
        // The consumer gets the stream before the capabilities are asked for, since the answer has
        // to come from whoever reads that stream.
        if (s_GfxClientStreamConsumer != nullptr)
            s_GfxClientStreamConsumer(client->GetCommandStream());
        // The capability values after the leading text fields, as many as
        // the consumer answered (at most the 288 the record holds).
        std::vector<uint8_t> values;
        client->ReadCapabilities(values);
        GraphicsCapabilities& caps = GetGraphicsCaps();
        auto* base = reinterpret_cast<uint8_t*>(&caps);
        auto* first = reinterpret_cast<uint8_t*>(&caps.shaderCapsLevel);
        // Three limits apply to the copy: what is left of the structure from the first value on,
        // the size of the capability record, and the bytes that were answered. If 100 bytes came
        // back, 100 are copied and the fields after them keep their values.
        const size_t room = std::min<size_t>(sizeof(GraphicsCapabilities) - size_t(first - base),
                                             GfxCommandStream::kCapabilityBytes);
        std::memcpy(first, values.data(), std::min(room, values.size()));
        return client;
    }
    GfxDevice* device = CreateGfxDevice(renderer, flags & kGfxCreateThreaded);
    if (device == nullptr)
        return nullptr;
    // The cast to the threadable type is made only after the device says that it is one, as
    // static_cast does not check it.
    GfxThreadableDevice* real = device->IsThreadable() ? static_cast<GfxThreadableDevice*>(device) : nullptr;
    if (real == nullptr)
        return device;
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    ConsolePrint("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxClientMode(threaded ? 1 : 2);
    // The client owns the real device from here on and deletes it with itself, so the caller keeps
    // only the client.
    return new GfxDeviceClient(real, threaded, bufferSize);
}
