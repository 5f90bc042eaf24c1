#pragma once
#include <cstddef>
#include <cstdint>

// The procedural-texture kit: packages of small texture graphs, a linker
// that turns chosen outputs of several packages into one linked binary, and
// handles that render the outputs of a linked binary on the calling thread.
// Every call returns 0 on success and a non-zero code on failure.
namespace ptk
{
struct Context;
struct Handle;
struct LinkerContext;
struct LinkerHandle;

enum ResultCode : int
{
    kOk = 0,
    kErrorArgument = 1,
    kErrorData = 2,
    kErrorMemory = 3,
    kErrorState = 4,
    kErrorNotFound = 5,
    kErrorFormat = 6,
};

// Kinds of the context's callbacks.
enum CallbackKind : int
{
    kCallbackOutputCompleted = 2,  // void (Handle*, uint32_t outputIndex)
    kCallbackRaiseBudget = 3,      // void (Handle*): the render needs more memory than the budget
    kCallbackMalloc = 5,           // void* (size_t size, size_t alignment); null on failure
    kCallbackFree = 6,             // void (void*)
    kCallbackInputImage = 9,       // void (Handle*, uint32_t inputIndex, InputImageDesc*)
    kCallbackEchoPointer = 10,     // void* (void*)
};

// Kind of the linker's callback.
enum LinkerCallbackKind : int
{
    kLinkerCallbackUIDChanged = 4,  // void (int kind (0 output, 1 input), uint32_t old, uint32_t new)
};

// Internal input types.
enum InputType : int32_t
{
    kInputFloat1 = 0,
    kInputFloat2 = 1,
    kInputFloat3 = 2,
    kInputFloat4 = 3,
    kInputInteger1 = 4,
    kInputImage = 5,
    kInputInteger2 = 8,
    kInputInteger3 = 9,
    kInputInteger4 = 10,
};

// Flags of HandlePushInput and HandlePushOutputs.
enum PushFlags : uint32_t
{
    kPushOutputUIDs = 2,
    kPushHint = 0x800,
};

// Output format codes: only 0 (8-bit RGBA, in the order the declaration gives) renders here.
enum OutputFormatCode : uint32_t
{
    kOutputRGBA8 = 0,
    kOutputDXT1 = 1,
    kOutputPVRTC4 = 7,
    kOutputETC1 = 11,
    kOutputDXT5 = 17,
};

// One rendered output: a full or partial mip chain, largest level first.
struct TextureResult
{
    void* buffer;          // allocated through the context's malloc callback; the receiver owns it
    uint16_t width;
    uint16_t height;
    uint8_t pixelFormat;
    uint8_t channelOrder;
    uint8_t mipCount;      // 0 = a full chain
    uint8_t reserved;
};
static_assert(sizeof(TextureResult) == 16, "kit record");

// An input image: the kit writes its request (bytes 16-31), the host answers in bytes 0-14.
struct InputImageDesc
{
    void* buffer;
    uint16_t width;
    uint16_t height;
    uint8_t format;
    uint8_t channelOrder;
    uint8_t mipCount;
    uint8_t kitByte;
    uint32_t requestedWidth;
    uint32_t requestedHeight;
    uint8_t requestedFormat;
    uint8_t requestedMipCount;
    uint8_t kitBytes[6];
};
static_assert(sizeof(InputImageDesc) == 32, "kit record");

struct ResourceLimits
{
    uint32_t reserved0;
    uint8_t processors[32];   // 9 = render on the processor, 1 = do not
    uint8_t reserved1[36];
    uint64_t memoryBudget;    // bytes; 0 = no limit
    uint8_t reserved2[32];
};
static_assert(sizeof(ResourceLimits) == 112, "kit record");

struct InputDesc
{
    uint32_t uid;
    int32_t type;
    uint32_t index;
};

struct OutputDesc
{
    uint32_t uid;
    uint32_t formatCode;
    uint32_t mipCount;
};

// One channel of a declared output: which output and channel it reads. With
// the declaration's flag set the value v becomes low + v × (high − low).
struct ChannelEntry
{
    uint32_t sourceUid;
    int32_t sourceChannel;
    float low;
    float high;
};

struct OutputDeclaration
{
    ChannelEntry channels[4];  // in the order the pixel bytes are written
    int32_t flag;
};

// What the kit has done in this process, for diagnostics.
struct KitCounters
{
    uint64_t assembliesPushed;
    uint64_t links;
    uint64_t handlesCreated;
    uint64_t handlesReleased;
    uint64_t starts;
    uint64_t outputsRendered;
    uint64_t inputsPushed;
    uint64_t hintsPushed;
};
KitCounters GetKitCounters();

// Contexts and handles.
int ContextInit(Context** out, void* userData, uint32_t version, uint32_t reserved);
int ContextSetCallback(Context* context, int kind, void* function);
void* ContextGetUserData(const Context* context);
int ContextRelease(Context* context);

// A handle over linked data; size 0 takes the size the data records. Data naming an output format
// other than 8-bit RGBA gives kErrorFormat, other damage kErrorData.
int HandleInit(Handle** out, Context* context, const void* linkedData, size_t size, const ResourceLimits* limits);
int HandleGetInputDesc(Handle* handle, uint32_t index, InputDesc* out);
int HandleGetOutputDesc(Handle* handle, uint32_t index, OutputDesc* out);
// flags 0: value is four floats, four int32 or an InputImageDesc (image);
// kPushHint with a null value marks the input for the next render.
int HandlePushInput(Handle* handle, uint32_t flags, uint32_t inputIndex, int32_t type, const void* value,
                    uint32_t reserved);
int HandlePushOutputs(Handle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, uint32_t reserved);
int HandleSetResourceLimits(Handle* handle, uint32_t flags, const ResourceLimits* limits, const void* second,
                            uint32_t reserved);
// Renders the pushed outputs on the calling thread.
int HandleStart(Handle* handle, uint32_t flags);
// flags kPushOutputUIDs: `count` results by UID starting at `uid` (count 1 only);
// the buffers pass to the caller.
int HandleGetOutputs(Handle* handle, uint32_t flags, uint32_t uid, uint32_t count, TextureResult* out);
int HandleFlush(Handle* handle);
int HandleRelease(Handle* handle);
// The budget last set (0 = none).
uint64_t HandleGetMemoryBudget(const Handle* handle);

// The linker.
int LinkerContextInit(LinkerContext** out, uint32_t version, uint32_t flags);
int LinkerContextSetCallback(LinkerContext* context, int kind, void* function);
int LinkerContextRelease(LinkerContext* context);
int LinkerHandleInit(LinkerHandle** out, LinkerContext* context);
int LinkerHandleRelease(LinkerHandle* handle);
int LinkerPushAssembly(LinkerHandle* handle, const void* package, size_t size);
int LinkerDeclareOutput(LinkerHandle* handle, uint32_t* outUid, uint32_t formatCode, uint32_t mipCount,
                        int32_t kind, const OutputDeclaration* declaration);
int LinkerSetConstantInput(LinkerHandle* handle, uint32_t inputUid, const int32_t values[4]);
// mode 2: select nothing (uid 0); mode 1: select the declared outputs that read `uid`.
int LinkerSelectOutputs(LinkerHandle* handle, int32_t mode, uint32_t uid);
// The linked data stays the linker handle's until it is released.
int LinkerLink(LinkerHandle* handle, const void** outData, size_t* outSize);
} // namespace ptk
