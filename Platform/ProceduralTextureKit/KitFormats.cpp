/*
 * Holds the two binary formats of the kit and its usage counters. WritePackage and ReadPackage
 * carry prototypes with their inputs and outputs; WriteLinked and ReadLinked carry the linked
 * graph that a handle renders from. Each reader takes the fields in exactly the order its writer
 * puts them, so a change to one side needs the same change on the other. The readers also enforce
 * the ranges that the renderer depends on, such as edges of 1 to 4096 texels. The counters are
 * atomics that can be bumped from any thread.
 */
#include <atomic>
#include "Platform/ProceduralTextureKit/KitInternal.h"

namespace ptk
{
namespace
{
std::atomic<uint64_t> s_Assemblies{0}, s_Links{0}, s_Created{0}, s_Released{0}, s_Starts{0}, s_Rendered{0},
    s_Inputs{0}, s_Hints{0};

void WriteOutput(ByteWriter& w, const PackageOutput& o)
{
    w.U32(o.uid);
    w.U32(o.pattern);
    w.U32(o.width);
    w.U32(o.height);
    w.Bytes(o.colourA, 4);
    w.Bytes(o.colourB, 4);
    w.U32(o.colourInputUid);
    w.U32(o.imageInputUid);
}

// Reads the fields in WriteOutput's order and then checks them. The pattern and edge limits matter
// to the renderer, which allocates width * height * 4 bytes and stores edges in 16 bits. On
// failure the output may be partly filled.
bool ReadOutput(ByteReader& r, PackageOutput& o)
{
    return r.U32(o.uid) && r.U32(o.pattern) && r.U32(o.width) && r.U32(o.height) && r.Bytes(o.colourA, 4) &&
           r.Bytes(o.colourB, 4) && r.U32(o.colourInputUid) && r.U32(o.imageInputUid) && o.pattern <= kPatternImage &&
           o.width >= 1 && o.height >= 1 && o.width <= 4096 && o.height <= 4096;
}
// Size of one WriteOutput record: six 32-bit fields make 24 bytes and two colours of 4 bytes make
// 8.
constexpr size_t kOutputBytes = 32;
} // namespace

// Each counter is loaded on its own, so counts taken while other threads work need not belong to
// the same moment. The order has to follow the members of KitCounters.
KitCounters GetKitCounters()
{
    return KitCounters{s_Assemblies.load(), s_Links.load(), s_Created.load(), s_Released.load(),
                       s_Starts.load(),     s_Rendered.load(), s_Inputs.load(), s_Hints.load()};
}
void CountStart() { ++s_Starts; }
void CountRendered() { ++s_Rendered; }
// The conditional yields the counter itself, not a copy, so the increment lands on the chosen one.
void CountInputPush(bool hint) { ++(hint ? s_Hints : s_Inputs); }
void CountHandle(bool created) { ++(created ? s_Created : s_Released); }
void CountAssemblyPush() { ++s_Assemblies; }
void CountLink() { ++s_Links; }

bool IsIntegerType(int32_t type)
{
    return type == kInputInteger1 || type == kInputInteger2 || type == kInputInteger3 || type == kInputInteger4;
}

// Answers 0 for images and unknown types; HandlePushInput uses that to refuse a value it cannot
// store.
int ComponentCount(int32_t type)
{
    switch (type)
    {
    case kInputFloat1: case kInputInteger1: return 1;
    case kInputFloat2: case kInputInteger2: return 2;
    case kInputFloat3: case kInputInteger3: return 3;
    case kInputFloat4: case kInputInteger4: return 4;
    default: return 0;
    }
}

std::vector<uint8_t> WritePackage(const std::vector<PackagePrototype>& prototypes)
{
    ByteWriter w;
    w.U32(kPackageMagic);
    w.U32(kFormatVersion);
    w.U32(static_cast<uint32_t>(prototypes.size()));
    for (const PackagePrototype& p : prototypes)
    {
        w.String(p.name);
        w.U32(static_cast<uint32_t>(p.inputs.size()));
        for (const PackageInput& i : p.inputs)
        {
            w.U32(i.uid);
            w.U32(static_cast<uint32_t>(i.type));
            w.String(i.name);
            for (float f : i.defaults)
                w.F32(f);
        }
        w.U32(static_cast<uint32_t>(p.outputs.size()));
        for (const PackageOutput& o : p.outputs)
            WriteOutput(w, o);
    }
    return std::move(w.data);
}

// Accepts a package only if magic and version match, every field can be read and no bytes are left
// over. After a failure the list may hold half-read prototypes, so it is usable only when the
// answer is true.
bool ReadPackage(const void* bytes, size_t size, std::vector<PackagePrototype>& prototypes)
{
    if (bytes == nullptr)
        return false;
    ByteReader r(bytes, size);
    uint32_t magic = 0, version = 0, count = 0;
    if (!r.U32(magic) || magic != kPackageMagic || !r.U32(version) || version != kFormatVersion || !r.Count(count, 12))
        return false;
    prototypes.assign(count, PackagePrototype());
    for (PackagePrototype& p : prototypes)
    {
        uint32_t inputs = 0, outputs = 0;
        if (!r.String(p.name) || !r.Count(inputs, 28))
            return false;
        p.inputs.resize(inputs);
        for (PackageInput& i : p.inputs)
        {
            uint32_t type = 0;
            if (!r.U32(i.uid) || !r.U32(type) || !r.String(i.name))
                return false;
            i.type = static_cast<int32_t>(type);
            for (float& f : i.defaults)
                if (!r.F32(f))
                    return false;
        }
        if (!r.Count(outputs, kOutputBytes))
            return false;
        p.outputs.resize(outputs);
        for (PackageOutput& o : p.outputs)
            if (!ReadOutput(r, o))
                return false;
    }
    return r.Remaining() == 0;
}

// Writes magic, total size, then inputs, nodes and outputs, each behind its count. An empty graph
// takes 20 bytes: magic, size and three zero counts.
std::vector<uint8_t> WriteLinked(const LinkedGraph& graph)
{
    ByteWriter w;
    w.U32(kLinkedMagic);
    w.U32(0);  // total size, patched below
    w.U32(static_cast<uint32_t>(graph.inputs.size()));
    for (const LinkedInput& i : graph.inputs)
    {
        w.U32(i.uid);
        w.U32(static_cast<uint32_t>(i.type));
        w.U32(i.constant ? 1 : 0);
        // All four values go out as raw bytes whatever the type, which keeps the bits of integer
        // inputs stored in them.
        w.Raw(i.values, 16);
    }
    w.U32(static_cast<uint32_t>(graph.nodes.size()));
    for (const LinkedNode& n : graph.nodes)
    {
        WriteOutput(w, n.output);
        w.U32(n.timeUid);
        w.U32(n.seedUid);
        w.U32(n.sizeUid);
    }
    w.U32(static_cast<uint32_t>(graph.outputs.size()));
    for (const LinkedOutput& o : graph.outputs)
    {
        w.U32(o.uid);
        w.U32(o.formatCode);
        w.U32(o.mipCount);
        w.Raw(&o.declaration, sizeof(o.declaration));
    }
    const uint32_t total = static_cast<uint32_t>(w.data.size());
    // The size sits right behind the 4-byte magic and is known only once everything is written.
    // ReadLinked compares it with the size it is given.
    std::memcpy(w.data.data() + 4, &total, 4);
    return std::move(w.data);
}

// Answers kOk or an error code. The graph is filled as the reading goes on, so after an error it
// must be thrown away, as HandleInit does.
int ReadLinked(const void* bytes, size_t size, LinkedGraph& graph)
{
    if (bytes == nullptr)
        return kErrorData;
    uint32_t header[2];
    // A size of 0 means the caller gives no length; the total stored in the header then bounds the
    // reading.
    if (size != 0 && size < 8)
        return kErrorData;
    std::memcpy(header, bytes, 8);
    if (header[0] != kLinkedMagic || header[1] < 8 || (size != 0 && size != header[1]))
        return kErrorData;
    ByteReader r(bytes, header[1]);
    uint32_t skip = 0, count = 0;
    // The reader starts at the magic again, so these two reads step over the header already
    // checked above.
    r.U32(skip);
    r.U32(skip);
    // 28 bytes per input: uid, type and constant flag at 4 each, plus 16 for the values.
    if (!r.Count(count, 28))
        return kErrorData;
    graph.inputs.resize(count);
    for (LinkedInput& i : graph.inputs)
    {
        uint32_t type = 0, constant = 0;
        if (!r.U32(i.uid) || !r.U32(type) || !r.U32(constant) || !r.Raw(i.values, 16))
            return kErrorData;
        i.type = static_cast<int32_t>(type);
        i.constant = constant != 0;
    }
    // An output record plus the uids of the time, seed and size inputs.
    if (!r.Count(count, kOutputBytes + 12))
        return kErrorData;
    graph.nodes.resize(count);
    for (LinkedNode& n : graph.nodes)
        if (!ReadOutput(r, n.output) || !r.U32(n.timeUid) || !r.U32(n.seedUid) || !r.U32(n.sizeUid))
            return kErrorData;
    if (!r.Count(count, 12 + sizeof(OutputDeclaration)))
        return kErrorData;
    graph.outputs.resize(count);
    for (LinkedOutput& o : graph.outputs)
    {
        if (!r.U32(o.uid) || !r.U32(o.formatCode) || !r.U32(o.mipCount) || !r.Raw(&o.declaration, sizeof(o.declaration)))
            return kErrorData;
        // The render writes 8-bit RGBA whatever the code says, and the linker declares no other: data
        // naming another format (or a damaged code) would hand out bytes its reader takes for that format.
        if (o.formatCode != kOutputRGBA8)
            return kErrorFormat;
        // As the linker: a count the host's signed mip field cannot hold is none, and as a level count
        // it would size the chain below its first level.
        if (o.mipCount > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
            return kErrorData;
        // The render indexes a source texel's four bytes by the channel: the linker only writes 0 to 3.
        for (const ChannelEntry& channel : o.declaration.channels)
            if (channel.sourceChannel < 0 || channel.sourceChannel > 3)
                return kErrorData;
    }
    return r.Remaining() == 0 ? kOk : kErrorData;
}
} // namespace ptk
