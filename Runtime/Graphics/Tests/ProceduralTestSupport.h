/*
 * Turns short descriptions into what a procedural texture test needs: package bytes from
 * prototypes, serialized object bodies from field structs, and live objects made in code. The same
 * uid constants run through all three, so a package output, a texture's UID and a material input's
 * altered set refer to one another by equal numbers. A linked material is built in the order
 * archive, outputs, material, Link, because the material refers to the first two and is resolved
 * before it is linked. RunWorkerSteps then processes requests on the calling thread, and UploadsOf
 * picks one texture's uploads out of the device's shared list.
 */
#pragma once
// The procedural texture classes over the texture fixture's recording
// device: a package written with the kit's writer, archives, outputs and
// materials made in code or read from a data file, and the worker's step
// run on the test thread while the worker sleeps.
#include <cstring>
#include <string>
#include <vector>
#include "Platform/ProceduralTextureKit/ProceduralPackageWriter.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/Tests/TextureFileTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace proceduraltest
{
using namespace texturetest;

// Package UIDs of the test package's outputs and inputs.
enum : uint32_t
{
    // Outputs count from 0x200 and inputs from 0x100, so one number cannot mean both an output and
    // an input.
    kCheckerUid = 0x200,
    kTintedUid = 0x201,
    kImageUid = 0x202,
    kNoiseUid = 0x203,
    kSizeInput = 0x100,
    kSeedInput = 0x101,
    kTimeInput = 0x102,
    kTintInput = 0x103,
    kImageInput = 0x104,
};

// One prototype "Tiles" (or the given name): a 4 x 4 checker of (10, 20, 30)
// and (200, 210, 220), a solid tinted by "tint", the image input, and noise.
inline ptk::PackagePrototype TilesPrototype(const std::string& name = "Tiles", uint32_t uidOffset = 0)
{
    ptk::PackagePrototype prototype;
    prototype.name = name;
    auto input = [&](uint32_t uid, int32_t type, const char* inputName, float d0, float d1) {
        ptk::PackageInput in;
        // The offset moves inputs and outputs alike, so two prototypes can share a package without
        // sharing uids: with an offset of 0x1000 the checker becomes 0x1200 and the tint input
        // 0x1103.
        in.uid = uid + uidOffset;
        in.type = type;
        in.name = inputName;
        in.defaults[0] = d0;
        in.defaults[1] = d1;
        // The helper takes just two defaults, so the last two of a four-component input are filled
        // here; tint ends up as 1, 1, 1, 1, the value TilesInputs also stores.
        if (type == ptk::kInputFloat4)
            in.defaults[2] = in.defaults[3] = 1.0f;
        return in;
    };
    // The size input holds exponents of two, so 2, 2 means 4 x 4 texels.
    prototype.inputs = {input(kSizeInput, ptk::kInputInteger2, "$outputsize", 2, 2),
                        input(kSeedInput, ptk::kInputInteger1, "$randomseed", 0, 0),
                        input(kTimeInput, ptk::kInputFloat1, "$time", 0, 0),
                        input(kTintInput, ptk::kInputFloat4, "tint", 1, 1),
                        input(kImageInput, ptk::kInputImage, "image", 0, 0)};
    auto output = [&](uint32_t uid, uint32_t pattern) {
        ptk::PackageOutput out;
        out.uid = uid + uidOffset;
        out.pattern = pattern;
        const uint8_t a[4] = {10, 20, 30, 255}, b[4] = {200, 210, 220, 255};
        std::memcpy(out.colourA, a, 4);
        std::memcpy(out.colourB, b, 4);
        return out;
    };
    ptk::PackageOutput tinted = output(kTintedUid, ptk::kPatternSolid);
    // A reference to an input needs the same offset as the input itself; without it a shifted
    // prototype would name a uid that none of its inputs has.
    tinted.colourInputUid = kTintInput + uidOffset;
    ptk::PackageOutput image = output(kImageUid, ptk::kPatternImage);
    image.imageInputUid = kImageInput + uidOffset;
    prototype.outputs = {output(kCheckerUid, ptk::kPatternChecker), tinted, image, output(kNoiseUid, ptk::kPatternNoise)};
    return prototype;
}

// The material's record of the package's inputs (identifiers as the package has them).
inline std::vector<SubstanceInput> TilesInputs()
{
    // The altered set names the outputs that depend on the input. Uids here carry no offset, so
    // these records fit a prototype made with uidOffset 0.
    auto input = [](const char* name, uint32_t uid, int32_t internalType, uint32_t index, std::set<uint32_t> altered) {
        SubstanceInput in;
        in.name = name;
        in.internalType = internalType;
        in.internalIdentifier = uid;
        in.internalIndex = index;
        in.alteredTexturesUID = std::move(altered);
        in.type = internalType == ptk::kInputImage ? 8 : 1;
        return in;
    };
    std::vector<SubstanceInput> inputs = {
        input("$outputsize", kSizeInput, ptk::kInputInteger2, 0, {kCheckerUid, kTintedUid, kImageUid, kNoiseUid}),
        input("$randomseed", kSeedInput, ptk::kInputInteger1, 1, {kNoiseUid}),
        input("$time", kTimeInput, ptk::kInputFloat1, 2, {kCheckerUid}),
        input("tint", kTintInput, ptk::kInputFloat4, 3, {kTintedUid}),
        input("image", kImageInput, ptk::kInputImage, 4, {kImageUid})};
    // The stored values repeat the package defaults for size and tint; a material that disagreed
    // with its package would ask for another size or colour than the tests expect.
    inputs[0].value.scalar[0] = inputs[0].value.scalar[1] = 2;
    for (float& f : inputs[3].value.scalar)
        f = 1.0f;
    return inputs;
}

// Writes the unpadded byte count, the characters without a terminator, then padding: "Tiles"
// stores a count of 5. The padding keeps the next field where an aligned reader looks for it.
inline ByteWriter& PutText(ByteWriter& w, const std::string& s)
{
    w.Put(static_cast<int32_t>(s.size()));
    return w.Raw(std::vector<uint8_t>(s.begin(), s.end())).Align();
}

// File bodies; references name path ids of the same file.
inline std::vector<uint8_t> ArchiveBody(const std::vector<uint8_t>& package)
{
    ByteWriter w;
    PutText(w, "Tiles package");
    w.Put(static_cast<int32_t>(package.size())).Raw(package).Align();
    return w.bytes;
}

// The baked bytes and the baked sizes are independent fields, so a test can store data that
// contradicts its own parameters. The defaults describe the checker output with no material and no
// baked data.
struct OutputFields
{
    int32_t materialPathId = 0;
    uint32_t packageUid = kCheckerUid;
    int32_t format = 1;
    int32_t mipmaps = 0;
    std::vector<uint8_t> baked;
    int32_t bakedWidth = 0, bakedHeight = 0, bakedMips = 0, bakedFormat = 60;
    int32_t lightmapFormat = 0;
};

// The body carries no field names, so the order and width of each write are the whole format:
// adding, dropping or swapping one shifts all that follows it.
inline std::vector<uint8_t> OutputBody(const OutputFields& f)
{
    ByteWriter w;
    PutText(w, "Output");
    w.Put<int32_t>(0).Put(f.materialPathId);
    // The package uid fills both halves of the 64-bit UID, so 0x200 becomes 0x0000020000000200.
    // NewOutput builds the same value for textures made in code.
    w.Put((static_cast<uint64_t>(f.packageUid) << 32) | f.packageUid);
    w.Put<int32_t>(0).Put<int32_t>(0).Put<uint64_t>(0).Put<uint8_t>(1).Align();
    w.Put(f.mipmaps).Put(f.format);
    w.Put<int32_t>(0).Put<int32_t>(1).Put(0.0F).Put<int32_t>(1);  // texture settings
    // The count comes from the bytes really present, not from width, height and levels, so the
    // body stays readable even when the parameters claim more.
    w.Put(static_cast<int32_t>(f.baked.size())).Raw(f.baked).Align();
    w.Put(f.bakedWidth).Put(f.bakedHeight).Put(f.bakedMips).Put(f.bakedFormat);
    w.Put(f.lightmapFormat).Put<int32_t>(0);
    return w.bytes;
}

// Texture and archive references are path ids within the same file, and an id of 0 refers to
// nothing. With withInputs false the body holds an empty input list.
struct MaterialFields
{
    std::string name = "Tiles material";
    std::vector<int32_t> texturePathIds;
    uint32_t flags = 0;
    int32_t behavior = 1;
    int32_t archivePathId = 0;
    std::string prototype = "Tiles";
    uint8_t hash[16] = {};
    bool withInputs = true;
};

inline void PutInput(ByteWriter& w, const SubstanceInput& input)
{
    PutText(w, input.name);
    PutText(w, input.label);
    PutText(w, input.group);
    w.Put(input.type);
    for (float f : input.value.scalar)
        w.Put(f);
    w.Put<int32_t>(0).Put<int32_t>(0);
    w.Put(input.internalType).Put(input.internalIndex).Put(input.internalIdentifier);
    w.Put<int32_t>(0);  // component labels
    w.Put(input.minimum).Put(input.maximum).Put(input.step).Put(input.flags);
    // The altered uids are written as a count and then the values; the set iterates in ascending
    // order, so equal inputs give equal bytes.
    w.Put(static_cast<int32_t>(input.alteredTexturesUID.size()));
    for (uint32_t uid : input.alteredTexturesUID)
        w.Put(uid);
    w.Put<int32_t>(0);  // enumeration
}

// Fields are positional here as well, and the constants between the named fields hold the place of
// parts the tests don't vary.
inline std::vector<uint8_t> MaterialBody(const MaterialFields& f)
{
    ByteWriter w;
    PutText(w, f.name);
    w.Put<int32_t>(0).Put<int32_t>(0);      // no shader
    w.Put<int32_t>(0).Put<int32_t>(-1);     // keywords, custom queue
    w.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0);  // saved properties
    w.Put<int32_t>(9).Put<int32_t>(9).Put<uint8_t>(1).Align();
    w.Put(static_cast<int32_t>(f.texturePathIds.size()));
    // A reference takes two numbers, a file id of 0 for the same file and then the path id.
    for (int32_t id : f.texturePathIds)
        w.Put<int32_t>(0).Put(id);
    w.Put(f.flags).Put(f.behavior);
    w.Put<int32_t>(0).Put(f.archivePathId);
    const std::vector<SubstanceInput> inputs = f.withInputs ? TilesInputs() : std::vector<SubstanceInput>();
    w.Put(static_cast<int32_t>(inputs.size()));
    for (const SubstanceInput& input : inputs)
        PutInput(w, input);
    PutText(w, f.prototype);
    w.Put<int32_t>(42);
    // The hash has a fixed length of 16 bytes, so it is written without a count in front.
    for (uint8_t b : f.hash)
        w.Put(b);
    w.Align();
    return w.bytes;
}

// Materials and outputs are inserted at the front of m_Objects and archives appended at the back.
// LinkedMaterial thus leaves material, tinted, checker, archive, and a pass from the front reaches
// a material before what it refers to.
class ProceduralTest : public TextureFileTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextureFileTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        SubstanceArchive::RegisterClassCallbacks();
        ProceduralMaterial::RegisterClassCallbacks();
        ProceduralTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureFileTest::SetUp();
        // A fatal failure here keeps the test body from running, which is what lets System()
        // dereference the pointer without a check.
        ASSERT_NE(SubstanceSystem::Get(), nullptr);
    }

    SubstanceSystem& System() { return *SubstanceSystem::Get(); }

    SubstanceArchive& NewArchive(const std::vector<ptk::PackagePrototype>& prototypes = {TilesPrototype()})
    {
        SubstanceArchive& archive = Make<SubstanceArchive>();
        m_Objects.push_back(&archive);
        archive.SetPackageData(ptk::WritePackage(prototypes));
        return archive;
    }
    // An uncompressed output of the package UID.
    ProceduralTexture& NewOutput(uint32_t packageUid, int format = 1)
    {
        ProceduralTexture& texture = Make<ProceduralTexture>();
        m_Objects.insert(m_Objects.begin(), &texture);
        texture.SetSubstanceTextureUID((static_cast<uint64_t>(packageUid) << 32) | packageUid);
        texture.SetFormat(format);
        return texture;
    }
    // A material of the archive's "Tiles" with the given outputs, resolved
    // as the main thread's awake would, but not queued anywhere.
    ProceduralMaterial& NewMaterial(SubstanceArchive* archive, const std::vector<ProceduralTexture*>& outputs,
                                    int behavior = 1, uint32_t flags = 0, const char* prototype = "Tiles")
    {
        ProceduralMaterial& material = Make<ProceduralMaterial>();
        m_Objects.insert(m_Objects.begin(), &material);
        material.SetName("Procedural");
        material.SetPrototypeName(prototype);
        // A null archive becomes instance ID 0, a material without a package; that is enough for
        // tests that need just the material's flags.
        material.GetPackageRef().SetInstanceID(archive != nullptr ? archive->GetInstanceID() : 0);
        for (ProceduralTexture* texture : outputs)
            material.GetTextureRefs().push_back(PPtr<ProceduralTexture>(texture));
        material.GetInputs() = TilesInputs();
        material.SetLoadingBehavior(behavior);
        material.SetFlags(flags);
        // Resolving comes last because it works on the package, texture and input lists filled in
        // above.
        material.ResolveReferences(0);
        return material;
    }
    void Link(std::vector<ProceduralMaterial*> materials)
    {
        // The link lock is held for the whole packing and released on return.
        MutexLock link(System().GetLinkLock());
        PackSubstances(materials);
    }
    // Links a material with the checker and tinted outputs.
    ProceduralMaterial& LinkedMaterial(int behavior = 1, uint32_t flags = 0)
    {
        SubstanceArchive& archive = NewArchive();
        ProceduralMaterial& material =
            NewMaterial(&archive, {&NewOutput(kCheckerUid), &NewOutput(kTintedUid)}, behavior, flags);
        Link({&material});
        // EXPECT is used because ASSERT can't return from a function with a result; a failed link
        // is reported and the test goes on.
        EXPECT_NE(material.GetKitHandle(), nullptr);
        return material;
    }
    // The worker's steps on this thread, once a worker woken by an earlier
    // update has gone back to sleep.
    void RunWorkerSteps(int count)
    {
        // Without the wait, the worker and this thread could both be processing requests, and the
        // number of steps done would no longer be count.
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return !System().IsWorkerAwake(); }));
        for (int i = 0; i < count; ++i)
            System().ProcessNextRequest();
    }
    std::vector<UploadCall> UploadsOf(const Texture& texture) const
    {
        // The calls keep the order of upload, so the last entry is the newest. The list is a copy:
        // a test has to call again to see later uploads.
        std::vector<UploadCall> calls;
        for (const UploadCall& call : m_Device.uploads)
            if (call.texture == texture.GetTextureID())
                calls.push_back(call);
        return calls;
    }
};
} // namespace proceduraltest
