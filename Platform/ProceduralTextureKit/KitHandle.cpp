/*
 * Implements contexts and handles: a context keeps the host's callbacks, and a handle holds one
 * linked graph with its input values, queued outputs and finished textures. A host initialises a
 * handle from linked data, pushes inputs and output uids, calls HandleStart and collects each
 * texture with HandleGetOutputs. HandleStart renders on the calling thread, checks the memory
 * budget first and calls back into the host for memory, images and completion. Those callbacks may
 * push, start or release on the same handle, so the render code checks after them whether the
 * handle is to go. Handles point to their context, which has to outlive them.
 */
#include <algorithm>
#include <cmath>
#include "Platform/ProceduralTextureKit/KitInternal.h"

namespace ptk
{
// The context stores callbacks as plain pointers and Handle::Callback casts them back unchecked,
// so a host function must have exactly the signature listed here for its kind.
typedef void (*OutputCompletedCallback)(Handle*, uint32_t);
typedef void (*RaiseBudgetCallback)(Handle*);
typedef void* (*MallocCallback)(size_t, size_t);
typedef void (*FreeCallback)(void*);
typedef void (*InputImageCallback)(Handle*, uint32_t, InputImageDesc*);

struct Handle
{
    Context* context = nullptr;
    LinkedGraph graph;
    std::vector<size_t> listed;                     // graph input positions the handle lists, in order
    // The descriptors belong to the host and are read during renders. An entry stays until another
    // push replaces it, so the host has to keep the descriptor alive that long.
    std::map<size_t, InputImageDesc*> pushedImages; // by listed index
    // Uids waiting for the next HandleStart, without duplicates.
    std::vector<uint32_t> pushedOutputs;
    // Finished textures by output uid. The handle owns their buffers until HandleGetOutputs hands
    // them over.
    std::map<uint32_t, TextureResult> results;
    // Bytes allowed for one start's textures; 0 means no limit.
    uint64_t budget = 0;
    // Renders under way (a callback may start another) and a release asked
    // for from one of their callbacks: the handle goes when the last returns.
    int starting = 0;
    bool releasePending = false;

    template<class T>
    T Callback(int kind) const { return reinterpret_cast<T>(context->callbacks[kind]); }

    // A uid of 0 means that the node has no such input, so it matches nothing even if an input
    // carries 0.
    const LinkedInput* FindInput(uint32_t uid) const
    {
        for (const LinkedInput& input : graph.inputs)
            if (uid != 0 && input.uid == uid)
                return &input;
        return nullptr;
    }
    // Gives the buffer back through the host's free callback, as it came from the host's malloc
    // callback. A null buffer is skipped, so calling this twice or on an empty result does
    // nothing.
    void FreeResult(TextureResult& result)
    {
        if (result.buffer != nullptr)
            if (FreeCallback release = Callback<FreeCallback>(kCallbackFree))
                release(result.buffer);
        result.buffer = nullptr;
    }
};

int ContextInit(Context** out, void* userData, uint32_t version, uint32_t reserved)
{
    if (out == nullptr)
        return kErrorArgument;
    *out = new Context();
    (*out)->userData = userData;
    return kOk;
}

int ContextSetCallback(Context* context, int kind, void* function)
{
    if (context == nullptr || kind < 0 || kind >= 16)
        return kErrorArgument;
    context->callbacks[kind] = function;
    return kOk;
}

void* ContextGetUserData(const Context* context)
{
    return context != nullptr ? context->userData : nullptr;
}

int ContextRelease(Context* context)
{
    // Handles do not keep the context alive, and releasing a handle reads the callbacks from it,
    // so the handles have to go first.
    delete context;
    return kOk;
}

// Builds a handle from linked data. Until everything has succeeded the out pointer is left alone
// and no creation is counted, so a failed call needs no release.
int HandleInit(Handle** out, Context* context, const void* linkedData, size_t size, const ResourceLimits* limits)
{
    if (out == nullptr || context == nullptr)
        return kErrorArgument;
    if (const int injected = TakeInjectedFailure(KitCall::kHandleInit))
        return injected;
    Handle* handle = new Handle();
    handle->context = context;
    if (const int read = ReadLinked(linkedData, size, handle->graph))
    {
        delete handle;
        return read;
    }
    // Constant inputs stay in the graph for rendering but get no index for the host. With inputs
    // {constant, A, B} the list is {1, 2}, and the host's index 0 means A.
    for (size_t i = 0; i < handle->graph.inputs.size(); ++i)
        if (!handle->graph.inputs[i].constant)
            handle->listed.push_back(i);
    if (limits != nullptr)
        handle->budget = limits->memoryBudget;
    CountHandle(true);
    *out = handle;
    return kOk;
}

int HandleGetInputDesc(Handle* handle, uint32_t index, InputDesc* out)
{
    if (handle == nullptr || out == nullptr || index >= handle->listed.size())
        return kErrorNotFound;
    const LinkedInput& input = handle->graph.inputs[handle->listed[index]];
    *out = InputDesc{input.uid, input.type, index};
    return kOk;
}

int HandleGetOutputDesc(Handle* handle, uint32_t index, OutputDesc* out)
{
    if (handle == nullptr || out == nullptr || index >= handle->graph.outputs.size())
        return kErrorNotFound;
    const LinkedOutput& output = handle->graph.outputs[index];
    *out = OutputDesc{output.uid, output.formatCode, output.mipCount};
    return kOk;
}

// Sets one input by its listed index. The type must be the one in the graph. A hint is counted and
// changes nothing, so its value may be null; a real push stays in force for later starts too.
int HandlePushInput(Handle* handle, uint32_t flags, uint32_t inputIndex, int32_t type, const void* value,
                    uint32_t reserved)
{
    if (handle == nullptr || inputIndex >= handle->listed.size())
        return kErrorArgument;
    LinkedInput& input = handle->graph.inputs[handle->listed[inputIndex]];
    if (input.type != type)
        return kErrorArgument;
    if (flags == kPushHint)
    {
        CountInputPush(true);
        return kOk;
    }
    if (flags != 0 || value == nullptr)
        return kErrorArgument;
    // Images are kept by pointer, not copied, unlike the numeric values below.
    if (type == kInputImage)
        handle->pushedImages[inputIndex] = const_cast<InputImageDesc*>(static_cast<const InputImageDesc*>(value));
    else if (ComponentCount(type) != 0)
        std::memcpy(input.values, value, 16);
    else
        return kErrorArgument;
    CountInputPush(false);
    return kOk;
}

// Queues outputs for the next start. With the hint flag the uids are checked but not queued.
int HandlePushOutputs(Handle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, uint32_t reserved)
{
    if (handle == nullptr || (count != 0 && uids == nullptr))
        return kErrorArgument;
    if (flags != kPushOutputUIDs && flags != (kPushOutputUIDs | kPushHint))
        return kErrorArgument;
    // All uids are checked before the first is queued, so an unknown one leaves the queue as it
    // was.
    for (uint32_t i = 0; i < count; ++i)
    {
        bool found = false;
        for (const LinkedOutput& output : handle->graph.outputs)
            found = found || output.uid == uids[i];
        if (!found)
            return kErrorNotFound;
    }
    if (flags == kPushOutputUIDs)
        for (uint32_t i = 0; i < count; ++i)
            if (std::find(handle->pushedOutputs.begin(), handle->pushedOutputs.end(), uids[i]) ==
                handle->pushedOutputs.end())
                handle->pushedOutputs.push_back(uids[i]);
    return kOk;
}

// Also the way for the host to answer the raise-budget callback: HandleStart reads the budget
// again after each call.
int HandleSetResourceLimits(Handle* handle, uint32_t flags, const ResourceLimits* limits, const void* second,
                            uint32_t reserved)
{
    if (handle == nullptr || limits == nullptr)
        return kErrorArgument;
    handle->budget = limits->memoryBudget;
    return kOk;
}

uint64_t HandleGetMemoryBudget(const Handle* handle)
{
    return handle != nullptr ? handle->budget : 0;
}

namespace
{
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Integer inputs keep their integer bits in the float array. They are copied out as int32 and
// converted; read directly as a float, an integer 3 would come out as a tiny fraction near zero.
float FloatOf(const LinkedInput* input, int component)
{
    if (input == nullptr)
        return 0.0f;
    if (IsIntegerType(input->type))
    {
        int32_t v;
        std::memcpy(&v, &input->values[component], 4);
        return static_cast<float>(v);
    }
    return input->values[component];
}

// Unsigned arithmetic wraps, which the mixing relies on. The shifts fold high bits down, as the
// noise pattern uses the lowest 8 bits alone.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// The input image of a node, as 8-bit RGBA at the node's size; transparent black without one.
void FetchImage(Handle& handle, const LinkedNode& node, int width, int height, Picture& picture)
{
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    // One past the last valid index stands for "not found" and is tested below.
    size_t listedIndex = handle.listed.size();
    for (size_t i = 0; i < handle.listed.size(); ++i)
        if (handle.graph.inputs[handle.listed[i]].uid == node.output.imageInputUid)
            listedIndex = i;
    InputImageCallback provide = handle.Callback<InputImageCallback>(kCallbackInputImage);
    if (listedIndex == handle.listed.size() || provide == nullptr)
        return;
    InputImageDesc request{};
    request.requestedWidth = static_cast<uint32_t>(width);
    request.requestedHeight = static_cast<uint32_t>(height);
    request.requestedFormat = 0;
    request.requestedMipCount = 1;
    provide(&handle, static_cast<uint32_t>(listedIndex), &request);
    // The host can answer in two ways: push a descriptor with HandlePushInput, or fill in the
    // request itself. A pushed one wins, including one left from an earlier start.
    auto pushed = handle.pushedImages.find(listedIndex);
    const InputImageDesc& answer = pushed != handle.pushedImages.end() ? *pushed->second : request;
    // Nothing is rescaled here: an answer of any other size than the node's leaves the picture
    // transparent black.
    if (answer.buffer == nullptr || answer.width != width || answer.height != height)
        return;
    const uint8_t* source = static_cast<const uint8_t*>(answer.buffer);
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t p = 0; p < pixels; ++p)
    {
        uint8_t* d = &picture.rgba[p * 4];
        switch (answer.format)
        {
        case 0: std::memcpy(d, source + p * 4, 4); break;
        case 8: d[0] = source[p * 3]; d[1] = source[p * 3 + 1]; d[2] = source[p * 3 + 2]; d[3] = 255; break;
        case 12: d[0] = d[1] = d[2] = 0; d[3] = source[p]; break;
        case 16:
            for (int c = 0; c < 4; ++c)
                d[c] = source[(p * 4 + c) * 2 + 1];  // the high byte of each 16-bit channel
            break;
        case 24:
            for (int c = 0; c < 3; ++c)
                d[c] = source[(p * 3 + c) * 2 + 1];
            d[3] = 255;
            break;
        default: return;
        }
    }
}

// log2 of an edge from "$outputsize", 0 to 12; a size that is no number gives one texel.
int EdgeLog2(float value)
{
    // NaN is caught first because clamp would pass it on and casting it to int is undefined.
    // Fractions are cut: 8.9 gives 8, an edge of 256; the top value 12 gives 4096, the limit for
    // stored sizes too.
    return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, 0.0f, 12.0f));
}

// The node's stored size applies unless its size input exists, which then sets both edges as
// powers of two.
void NodeSize(const Handle& handle, const LinkedNode& node, int& width, int& height)
{
    width = static_cast<int>(node.output.width);
    height = static_cast<int>(node.output.height);
    if (const LinkedInput* size = handle.FindInput(node.sizeUid))
    {
        width = 1 << EdgeLog2(FloatOf(size, 0));
        height = 1 << EdgeLog2(FloatOf(size, 1));
    }
}

// "$randomseed" as the hash takes it: the whole value modulo 2^32, so that a
// negative integer seed keeps its bits; a seed that is no number or endless is 0.
uint32_t SeedBits(float value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double kWrap = 4294967296.0;
    // fmod keeps the sign, so a negative rest is moved up by 2^32. A seed of -1 gives 4294967295,
    // the bits of the integer -1.
    double whole = std::fmod(std::trunc(static_cast<double>(value)), kWrap);
    if (whole < 0)
        whole += kWrap;
    return static_cast<uint32_t>(whole);
}

// The patterns move eight steps a second. Only the step modulo twice the
// width shows (the checker's parity, the gradient's period), so any time,
// however late, shifts by what it would; a time that is no number or endless
// shifts nothing.
int PatternShift(float time, int width)
{
    const double steps = std::floor(time * 8.0f);
    if (!std::isfinite(steps))
        return 0;
    // Keeps the result between -(2 * width - 1) and 2 * width - 1, so the cast and the later sum
    // with x cannot overflow. At width 64, 20 s are 160 steps, which become 32; -0.5 s gives -4,
    // and the sign stays.
    return static_cast<int>(std::fmod(steps, 2.0 * width));
}

// Draws one node into an RGBA picture of the node's size. Image nodes come from the host; the
// others blend from colour A to colour B by a weight worked out per texel.
void RenderNode(Handle& handle, const LinkedNode& node, Picture& picture)
{
    NodeSize(handle, node, picture.width, picture.height);
    const int w = picture.width, h = picture.height;
    if (node.output.pattern == kPatternImage)
    {
        FetchImage(handle, node, w, h, picture);
        return;
    }
    picture.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    uint8_t a[4], b[4];
    std::memcpy(a, node.output.colourA, 4);
    std::memcpy(b, node.output.colourB, 4);
    // A colour input replaces colour A alone; its channels are clamped to 0..1 and scaled to
    // 0..255.
    if (const LinkedInput* colour = handle.FindInput(node.output.colourInputUid))
        for (int c = 0; c < 4; ++c)
            a[c] = static_cast<uint8_t>(std::lround(std::clamp(FloatOf(colour, c), 0.0f, 1.0f) * 255.0f));
    const float time = FloatOf(handle.FindInput(node.timeUid), 0);
    const uint32_t seed = SeedBits(FloatOf(handle.FindInput(node.seedUid), 0));
    const int shift = PatternShift(time, w);
    // About eight cells across. The lower bound of 1 avoids a division by zero for pictures
    // narrower than 8 texels.
    const int cell = std::max(1, w / 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float mix = 0.0f;
            switch (node.output.pattern)
            {
            case kPatternChecker: mix = ((x / cell + y / cell + shift) & 1) != 0 ? 1.0f : 0.0f; break;
            case kPatternGradient:
                // The double remainder brings a negative shift back into range: x = 0 with shift
                // -4 at width 64 gives -4, then 60, so the weight is 60 / 63. A width of 1 would
                // divide by zero and takes 0.
                mix = w > 1 ? static_cast<float>(((x + shift) % w + w) % w) / static_cast<float>(w - 1) : 0.0f;
                break;
            case kPatternNoise: mix = static_cast<float>(Hash(x, y, seed) & 255u) / 255.0f; break;
            default: break;
            }
            uint8_t* d = &picture.rgba[(static_cast<size_t>(y) * w + x) * 4];
            // Adding 0.5 rounds to the nearest value before the cast cuts the fraction.
            for (int c = 0; c < 4; ++c)
                d[c] = static_cast<uint8_t>(a[c] + (b[c] - a[c]) * mix + 0.5f);
        }
}

// Counts the levels down to 1 x 1, halving each edge but not below 1: 256 x 64 has 9.
int FullChain(int w, int h)
{
    int levels = 1;
    while (w > 1 || h > 1)
    {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        ++levels;
    }
    return levels;
}

// Size of a chain of RGBA levels stored back to back. 4 x 2 with 3 levels takes 32 + 8 + 4 = 44
// bytes. The level loop in RenderOutput must step through the same sizes, or it would write past
// the buffer.
size_t ChainBytes(int w, int h, int levels)
{
    size_t bytes = 0;
    for (int i = 0; i < levels; ++i)
    {
        bytes += static_cast<size_t>(w) * h * 4;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return bytes;
}

const LinkedNode* FindNode(const Handle& handle, uint32_t uid)
{
    for (const LinkedNode& node : handle.graph.nodes)
        if (node.output.uid == uid)
            return &node;
    return nullptr;
}

// The node behind the first channel sets the output's size, or 1 x 1 if there is no such node. A
// mip count of 0 asks for the full chain; a larger count than the full chain is cut to it.
// HandleStart budgets and RenderOutput allocates with this same answer.
int OutputLevels(const Handle& handle, const LinkedOutput& output, int& w, int& h)
{
    const LinkedNode* first = FindNode(handle, output.declaration.channels[0].sourceUid);
    w = h = 1;
    if (first != nullptr)
        NodeSize(handle, *first, w, h);
    const int full = FullChain(w, h);
    return output.mipCount == 0 ? full : std::min<int>(full, static_cast<int>(output.mipCount));
}

// Renders one declared output into a chain allocated through the host.
bool RenderOutput(Handle& handle, const LinkedOutput& output, TextureResult& result)
{
    int w = 1, h = 1;
    const int levels = OutputLevels(handle, output, w, h);
    // Keyed by node uid, so a node that feeds several channels is rendered, and its image asked
    // for, just once.
    std::map<uint32_t, Picture> sources;
    for (const ChannelEntry& channel : output.declaration.channels)
        if (sources.count(channel.sourceUid) == 0)
            if (const LinkedNode* node = FindNode(handle, channel.sourceUid))
                RenderNode(handle, *node, sources[channel.sourceUid]);
    MallocCallback allocate = handle.Callback<MallocCallback>(kCallbackMalloc);
    if (allocate == nullptr)
        return false;
    uint8_t* chain = static_cast<uint8_t*>(allocate(ChainBytes(w, h, levels), 16));
    if (chain == nullptr)
        return false;
    const Picture* channelSources[4];
    // For a uid without a node this adds an empty picture, whose channel reads as 0. The pointers
    // stay good because adding to a std::map does not move its entries.
    for (int c = 0; c < 4; ++c)
        channelSources[c] = &sources[output.declaration.channels[c].sourceUid];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const ChannelEntry& channel = output.declaration.channels[c];
                const Picture& source = *channelSources[c];
                int v = 0;
                if (source.width > 0 && source.height > 0)
                {
                    // Takes the nearest source texel when a channel's node has another size than
                    // the output: with 128 texels for 256, x = 255 reads 127.
                    const int sx = static_cast<int>(static_cast<int64_t>(x) * source.width / w);
                    const int sy = static_cast<int>(static_cast<int64_t>(y) * source.height / h);
                    v = source.rgba[(static_cast<size_t>(sy) * source.width + sx) * 4 + channel.sourceChannel];
                }
                // The flag turns on a linear remap of 0..255 onto low..high. With low = 1 and high
                // = 0 the channel is inverted: 51 becomes 0.8 and is written as 204.
                if (output.declaration.flag != 0)
                {
                    // In double so that a span between finite ends cannot overflow; a value that is
                    // still no number (NaN or endless ends) writes 0 rather than a cast out of range.
                    const double f = static_cast<double>(channel.low) +
                                     (v / 255.0) * (static_cast<double>(channel.high) - channel.low);
                    v = f > 0.0 ? static_cast<int>(std::min(f, 1.0) * 255.0 + 0.5) : 0;
                }
                chain[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>(v);
            }
    // Each further level averages 2 x 2 texels of the one above.
    uint8_t* above = chain;
    int aw = w, ah = h;
    for (int level = 1; level < levels; ++level)
    {
        const int lw = std::max(1, aw / 2), lh = std::max(1, ah / 2);
        // Levels lie directly behind one another, so the next begins where the one above ends.
        uint8_t* current = above + static_cast<size_t>(aw) * ah * 4;
        for (int y = 0; y < lh; ++y)
            for (int x = 0; x < lw; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // The clamps cover a level that is one texel wide or high: that row or column
                    // is then counted twice and the divisor stays 4.
                    const int x0 = std::min(aw - 1, x * 2), x1 = std::min(aw - 1, x * 2 + 1);
                    const int y0 = std::min(ah - 1, y * 2), y1 = std::min(ah - 1, y * 2 + 1);
                    const int sum = above[(y0 * aw + x0) * 4 + c] + above[(y0 * aw + x1) * 4 + c] +
                                    above[(y1 * aw + x0) * 4 + c] + above[(y1 * aw + x1) * 4 + c];
                    // Adding 2 rounds: a sum of 101 gives 103 / 4 = 25.
                    current[(y * lw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                }
        above = current;
        aw = lw;
        ah = lh;
    }
    result = TextureResult{chain, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 0,
                           static_cast<uint8_t>(levels), 0};
    return true;
}
} // namespace

namespace
{
// Frees the textures the host has not collected, then the handle. The results go first, as freeing
// them needs the handle's context.
void DestroyHandle(Handle* handle)
{
    for (auto& entry : handle->results)
        handle->FreeResult(entry.second);
    CountHandle(false);
    delete handle;
}

// Marks a render under way for as long as it lives; true from Released()
// once a callback released the handle, which then goes with the guard.
class StartGuard
{
public:
    explicit StartGuard(Handle* handle) : m_Handle(handle) { ++m_Handle->starting; }
    // The last guard to end deletes the handle, so nothing may use the handle after its guard has
    // gone. With a nested start the inner guard only lowers the count.
    ~StartGuard()
    {
        if (--m_Handle->starting == 0 && m_Handle->releasePending)
            DestroyHandle(m_Handle);
    }
    // A copy would lower the count a second time without having raised it.
    StartGuard(const StartGuard&) = delete;
    StartGuard& operator=(const StartGuard&) = delete;
    bool Released() const { return m_Handle->releasePending; }

private:
    Handle* m_Handle;
};
} // namespace

// Renders every queued output and keeps the textures for HandleGetOutputs. An empty queue is a
// success.
int HandleStart(Handle* handle, uint32_t flags)
{
    if (handle == nullptr || handle->releasePending)
        return kErrorArgument;
    // Held before any callback can run, so that a release from inside one is put off until this
    // call returns.
    StartGuard guard(handle);
    CountStart();
    if (handle->pushedOutputs.empty())
        return kOk;
    // The budget covers all queued chains together and is checked before anything is rendered.
    uint64_t need = 0;
    for (uint32_t uid : handle->pushedOutputs)
        for (const LinkedOutput& output : handle->graph.outputs)
            if (output.uid == uid)
            {
                int w = 1, h = 1;
                const int levels = OutputLevels(*handle, output, w, h);
                need += ChainBytes(w, h, levels);
            }
    RaiseBudgetCallback raise = handle->Callback<RaiseBudgetCallback>(kCallbackRaiseBudget);
    // The host gets at most four chances to raise the budget, so a callback that changes nothing
    // cannot hold the loop for ever.
    for (int attempt = 0; attempt < 4 && handle->budget != 0 && need > handle->budget && raise != nullptr; ++attempt)
    {
        raise(handle);
        if (guard.Released())
            return kErrorState;
    }
    // The queue has not been emptied yet, so the same start can be repeated once the budget is
    // higher.
    if (handle->budget != 0 && need > handle->budget)
        return kErrorMemory;
    OutputCompletedCallback completed = handle->Callback<OutputCompletedCallback>(kCallbackOutputCompleted);
    // The queue is moved out first because callbacks may push outputs or start again, which would
    // change the list during the loop. Outputs pushed meanwhile wait for another start.
    const std::vector<uint32_t> pushed = std::move(handle->pushedOutputs);
    handle->pushedOutputs.clear();
    int status = kOk;
    for (uint32_t uid : pushed)
        for (size_t index = 0; index < handle->graph.outputs.size(); ++index)
        {
            if (handle->graph.outputs[index].uid != uid)
                continue;
            TextureResult result{};
            const bool rendered = RenderOutput(*handle, handle->graph.outputs[index], result);
            if (guard.Released())
            {
                // The host's allocator or image callback released the handle.
                if (rendered)
                    handle->FreeResult(result);
                return status;
            }
            if (!rendered)
            {
                // One failed output does not stop the others; the error is returned at the end. An
                // earlier texture of this output stays in place.
                status = kErrorMemory;
                continue;
            }
            // A texture from an earlier start that was not collected is freed before it is
            // replaced. For a new uid the map supplies an empty result, which FreeResult skips.
            handle->FreeResult(handle->results[uid]);
            handle->results[uid] = result;
            CountRendered();
            if (completed != nullptr)
            {
                // The host gets the output's position in the graph, not its uid. The texture is
                // stored by now, so the callback can already collect it.
                completed(handle, static_cast<uint32_t>(index));
                if (guard.Released())
                    return status;
            }
        }
    return status;
}

int HandleGetOutputs(Handle* handle, uint32_t flags, uint32_t uid, uint32_t count, TextureResult* out)
{
    if (handle == nullptr || out == nullptr || flags != kPushOutputUIDs || count != 1)
        return kErrorArgument;
    auto found = handle->results.find(uid);
    if (found == handle->results.end())
        return kErrorNotFound;
    *out = found->second;
    // Ownership of the buffer passes to the caller: the handle forgets it without freeing it, and
    // asking again answers kErrorNotFound until the next render.
    handle->results.erase(found);
    return kOk;
}

// Empties the output queue; pushed input values and finished textures stay.
int HandleFlush(Handle* handle)
{
    if (handle == nullptr)
        return kErrorArgument;
    handle->pushedOutputs.clear();
    return kOk;
}

int HandleRelease(Handle* handle)
{
    // A second release while the first is still waiting is refused, so the handle is destroyed
    // once.
    if (handle == nullptr || handle->releasePending)
        return kErrorArgument;
    if (handle->starting > 0)
    {
        // Released from a render's callback: the render stops and the handle
        // goes once it has returned.
        handle->releasePending = true;
        return kOk;
    }
    DestroyHandle(handle);
    return kOk;
}
} // namespace ptk
