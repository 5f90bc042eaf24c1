/*
 * Merges texture packages into one graph and serialises chosen outputs of it as a linked binary.
 * Pushing a package adds its inputs and pattern nodes to the handle's graph, renumbering UIDs that
 * clash; declared outputs then name those nodes as channel sources, selection marks declared
 * outputs, and linking writes the marked ones. The order matters: a declaration finds only nodes
 * already pushed, and a link needs at least one selected output. Inputs, nodes and declared
 * outputs draw their UIDs from one shared set, so a UID names one thing across the whole graph.
 */
#include <limits>
#include <set>
#include "Platform/ProceduralTextureKit/KitInternal.h"

namespace ptk
{
typedef void (*UIDChangedCallback)(int kind, uint32_t oldUid, uint32_t newUid);

struct LinkerContext
{
    UIDChangedCallback uidChanged = nullptr;
};

struct LinkerHandle
{
    // Borrowed, not owned: Claim reads the callback through it, so the context must outlive every
    // push on this handle.
    LinkerContext* context = nullptr;
    LinkedGraph graph;           // every pushed graph, UIDs made unique
    std::set<uint32_t> usedUids;
    // Runs parallel to graph.outputs, index for index.
    std::vector<bool> selected;  // per declared output
    std::vector<uint8_t> linked;
    uint32_t nextUid = 0x70000000u;

    uint32_t FreshUid()
    {
        // Zero is skipped even after the counter wraps, because a UID of 0 means "no input" in the
        // nodes.
        while (usedUids.count(nextUid) != 0 || nextUid == 0)
            ++nextUid;
        usedUids.insert(nextUid);
        return nextUid++;
    }
    // The UID kept when free, else a fresh one reported to the callback.
    uint32_t Claim(uint32_t uid, int kind)
    {
        // The insert tests and reserves in one step. If two packages both use UID 7, the first
        // keeps 7 and the second gets 0x70000000, if that is still free, and the callback hears
        // (kind, 7, 0x70000000).
        if (uid != 0 && usedUids.insert(uid).second)
            return uid;
        const uint32_t fresh = FreshUid();
        if (context->uidChanged != nullptr)
            context->uidChanged(kind, uid, fresh);
        return fresh;
    }
};

int LinkerContextInit(LinkerContext** out, uint32_t version, uint32_t flags)
{
    if (out == nullptr)
        return kErrorArgument;
    *out = new LinkerContext();
    return kOk;
}

int LinkerContextSetCallback(LinkerContext* context, int kind, void* function)
{
    if (context == nullptr || kind != kLinkerCallbackUIDChanged)
        return kErrorArgument;
    context->uidChanged = reinterpret_cast<UIDChangedCallback>(function);
    return kOk;
}

int LinkerContextRelease(LinkerContext* context)
{
    delete context;
    return kOk;
}

int LinkerHandleInit(LinkerHandle** out, LinkerContext* context)
{
    if (out == nullptr || context == nullptr)
        return kErrorArgument;
    *out = new LinkerHandle();
    (*out)->context = context;
    return kOk;
}

int LinkerHandleRelease(LinkerHandle* handle)
{
    delete handle;
    return kOk;
}

int LinkerPushAssembly(LinkerHandle* handle, const void* package, size_t size)
{
    if (handle == nullptr)
        return kErrorArgument;
    std::vector<PackagePrototype> prototypes;
    // Parsing finishes before the graph is touched, so bad data leaves the handle as it was.
    if (!ReadPackage(package, size, prototypes))
        return kErrorData;
    CountAssemblyPush();
    for (const PackagePrototype& prototype : prototypes)
    {
        // Maps package UIDs to claimed ones. It is fresh for each prototype, so equal UIDs in two
        // prototypes each lead to their own input.
        std::map<uint32_t, uint32_t> inputUids;
        uint32_t timeUid = 0, seedUid = 0, sizeUid = 0;
        for (const PackageInput& input : prototype.inputs)
        {
            LinkedInput linked;
            linked.uid = handle->Claim(input.uid, 1);
            linked.type = input.type;
            // Integer defaults arrive as floats but are stored as int32 bits in the float array,
            // so 2.9 becomes the bits of 2. They are copied with memcpy since an assignment would
            // convert them back to float.
            if (IsIntegerType(input.type))
                for (int c = 0; c < 4; ++c)
                {
                    const int32_t v = TruncateToInt32(input.defaults[c]);
                    std::memcpy(&linked.values[c], &v, 4);
                }
            else
                std::memcpy(linked.values, input.defaults, 16);
            inputUids[input.uid] = linked.uid;
            if (input.name == "$time")
                timeUid = linked.uid;
            else if (input.name == "$randomseed")
                seedUid = linked.uid;
            else if (input.name == "$outputsize")
                sizeUid = linked.uid;
            handle->graph.inputs.push_back(linked);
        }
        for (const PackageOutput& output : prototype.outputs)
        {
            LinkedNode node;
            node.output = output;
            node.output.uid = handle->Claim(output.uid, 0);
            // Outputs refer to inputs by package UID, which Claim may have changed. A UID the
            // prototype does not define comes out of the map as 0, the same as no input.
            node.output.colourInputUid = output.colourInputUid != 0 ? inputUids[output.colourInputUid] : 0;
            node.output.imageInputUid = output.imageInputUid != 0 ? inputUids[output.imageInputUid] : 0;
            node.timeUid = timeUid;
            node.seedUid = seedUid;
            node.sizeUid = sizeUid;
            handle->graph.nodes.push_back(node);
        }
    }
    return kOk;
}

int LinkerDeclareOutput(LinkerHandle* handle, uint32_t* outUid, uint32_t formatCode, uint32_t mipCount, int32_t kind,
                        const OutputDeclaration* declaration)
{
    if (handle == nullptr || outUid == nullptr || declaration == nullptr)
        return kErrorArgument;
    if (formatCode != kOutputRGBA8)
        return kErrorFormat;  // this kit renders uncompressed outputs only
    // A count the host's signed mip field cannot hold is no count: a negative one read from a file.
    if (mipCount > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return kErrorArgument;
    // All four channels need a source that is a pushed node's current UID; after a renumbering
    // that is the new one from the callback.
    for (const ChannelEntry& channel : declaration->channels)
    {
        bool found = false;
        for (const LinkedNode& node : handle->graph.nodes)
            found = found || node.output.uid == channel.sourceUid;
        if (!found || channel.sourceChannel < 0 || channel.sourceChannel > 3)
            return kErrorNotFound;
    }
    LinkedOutput output;
    output.uid = handle->FreshUid();
    output.formatCode = formatCode;
    output.mipCount = mipCount;
    output.declaration = *declaration;
    handle->graph.outputs.push_back(output);
    // Keeps the flags in step with the outputs; a new output is not linked until selected.
    handle->selected.push_back(false);
    *outUid = output.uid;
    return kOk;
}

int LinkerSetConstantInput(LinkerHandle* handle, uint32_t inputUid, const int32_t values[4])
{
    if (handle == nullptr)
        return kErrorArgument;
    for (LinkedInput& input : handle->graph.inputs)
        if (input.uid == inputUid)
        {
            input.constant = true;
            // Raw bits are copied, so a float input needs its floats' bit patterns here, not
            // converted integers.
            std::memcpy(input.values, values, 16);
            return kOk;
        }
    return kErrorNotFound;
}

int LinkerSelectOutputs(LinkerHandle* handle, int32_t mode, uint32_t uid)
{
    if (handle == nullptr)
        return kErrorArgument;
    // Runs before the mode is checked, so any mode but 2 uses up a failure armed for
    // kSelectOutput.
    if (const int injected = TakeInjectedFailure(mode == 2 ? KitCall::kSelectNothing : KitCall::kSelectOutput))
        return injected;
    if (mode == 2)
    {
        handle->selected.assign(handle->graph.outputs.size(), false);
        return kOk;
    }
    if (mode != 1)
        return kErrorArgument;
    // Selections add up: choosing UID 5 and then 6 leaves the outputs of both marked until mode 2
    // clears them. An output is marked if even one of its channels reads the UID.
    bool any = false;
    for (size_t i = 0; i < handle->graph.outputs.size(); ++i)
        for (const ChannelEntry& channel : handle->graph.outputs[i].declaration.channels)
            if (channel.sourceUid == uid)
                handle->selected[i] = any = true;
    return any ? kOk : kErrorNotFound;
}

int LinkerLink(LinkerHandle* handle, const void** outData, size_t* outSize)
{
    if (handle == nullptr || outData == nullptr || outSize == nullptr)
        return kErrorArgument;
    if (const int injected = TakeInjectedFailure(KitCall::kLink))
        return injected;
    LinkedGraph linked;
    // Inputs and nodes are copied whole; selection filters the declared outputs only.
    linked.inputs = handle->graph.inputs;
    linked.nodes = handle->graph.nodes;
    for (size_t i = 0; i < handle->graph.outputs.size(); ++i)
        if (handle->selected[i])
            linked.outputs.push_back(handle->graph.outputs[i]);
    if (linked.outputs.empty())
        return kErrorState;
    // The handle owns these bytes. The next successful link replaces them, which ends the pointer
    // handed out before.
    handle->linked = WriteLinked(linked);
    CountLink();
    *outData = handle->linked.data();
    *outSize = handle->linked.size();
    return kOk;
}
} // namespace ptk
