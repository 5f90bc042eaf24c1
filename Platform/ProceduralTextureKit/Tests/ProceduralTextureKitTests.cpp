// The kit end to end: a package written by the test writer, linked with
// declared outputs, rendered through a handle whose callbacks are counted.
#include <gtest/gtest.h>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>
#include "Platform/ProceduralTextureKit/ProceduralPackageWriter.h"
#include "Platform/ProceduralTextureKit/ProceduralTextureKit.h"

namespace
{
// What the callbacks below record, so that a test can check how often and in what order the kit
// called its host. The kit passes its callbacks no pointer to the test, so they reach this through
// s_Host.
struct Host
{
    std::vector<uint32_t> completed;
    int allocations = 0;
    int raises = 0;
    uint64_t raisedBudget = 0;
};
// Points at the running test's Host from SetUp until both the handle and the context are released.
// Allocate, Completed and Raise dereference it unchecked, so the kit must not call them outside
// that span.
Host* s_Host = nullptr;

// Counts requests, so that a test can show a start failed before it asked for memory. The memory
// is malloc's, which is why the tests give result buffers back with std::free.
void* Allocate(size_t size, size_t)
{
    ++s_Host->allocations;
    return std::malloc(size);
}
void Release(void* p) { std::free(p); }
void Completed(ptk::Handle*, uint32_t index) { s_Host->completed.push_back(index); }
// Answers a budget request from inside the callback by setting a new limit on the same handle. The
// test picks raisedBudget beforehand, and so decides whether the second check passes or fails.
void Raise(ptk::Handle* handle)
{
    ++s_Host->raises;
    ptk::ResourceLimits limits{};
    limits.memoryBudget = s_Host->raisedBudget;
    ptk::HandleSetResourceLimits(handle, 0, &limits, nullptr, 0);
}

// The tests repeat the UIDs 0x100, 0x101 and 0x200 as literals in Link and in their expectations,
// so a change here has to be made there as well.
std::vector<ptk::PackagePrototype> CheckerPackage()
{
    ptk::PackagePrototype prototype;
    prototype.name = "Tiles";
    ptk::PackageInput size;
    size.uid = 0x100;
    size.type = ptk::kInputInteger2;
    size.name = "$outputsize";
    // Sizes are exponents of two: 3 stands for 2^3 = 8 texels, and the pair {4, 2} pushed by a
    // later test gives 16 x 4.
    size.defaults[0] = size.defaults[1] = 3;  // 8 x 8
    ptk::PackageInput seed;
    seed.uid = 0x101;
    seed.type = ptk::kInputInteger1;
    seed.name = "$randomseed";
    prototype.inputs = {size, seed};
    ptk::PackageOutput checker;
    checker.uid = 0x200;
    checker.pattern = ptk::kPatternChecker;
    // Only channel 0 gets a value of its own in each colour, and the pixel checks below read
    // channel 0 alone.
    checker.colourA[0] = 10;
    checker.colourB[0] = 200;
    prototype.outputs = {checker};
    return {prototype};
}

// The context and the package exist before each test body, but the handle does not: a test gets
// one by calling Link, which also fills m_Linked. Tests that damage data work on copies of these
// two buffers.
class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Host = &m_Host;
        // A fatal failure here keeps the test body from running, so no test goes on with a context
        // that could not be made.
        ASSERT_EQ(ptk::ContextInit(&m_Context, this, 0x10003, 0), 0);
        // The functions travel as void*, so the compiler cannot compare their signatures with the
        // callback kind. A mismatch would show only when the kit makes the call.
        ptk::ContextSetCallback(m_Context, ptk::kCallbackMalloc, reinterpret_cast<void*>(&Allocate));
        ptk::ContextSetCallback(m_Context, ptk::kCallbackFree, reinterpret_cast<void*>(&Release));
        ptk::ContextSetCallback(m_Context, ptk::kCallbackOutputCompleted, reinterpret_cast<void*>(&Completed));
        ptk::ContextSetCallback(m_Context, ptk::kCallbackRaiseBudget, reinterpret_cast<void*>(&Raise));
        m_Package = ptk::WritePackage(CheckerPackage());
    }
    void TearDown() override
    {
        // Null when the test never linked, or when it cleared the pointer because the handle was
        // already gone. The handle was made from the context, so it goes first.
        if (m_Handle != nullptr)
            ptk::HandleRelease(m_Handle);
        ptk::ContextRelease(m_Context);
        s_Host = nullptr;
    }
    // Links the checker as an RGBA output; `constantSeed` builds the seed in.
    uint32_t Link(bool constantSeed, const ptk::OutputDeclaration* custom = nullptr)
    {
        // Runs the whole path from package to loaded handle and returns the UID the linker gave
        // the declared output, which callers need to push and read it. m_Handle is overwritten
        // without a release, so a test that links again must release the earlier handle first.
        ptk::LinkerContext* context = nullptr;
        ptk::LinkerHandle* linker = nullptr;
        // The checks here are EXPECT and not ASSERT because a fatal assertion returns from the
        // function without a value, and Link returns a UID.
        EXPECT_EQ(ptk::LinkerContextInit(&context, 65537, 19), 0);
        EXPECT_EQ(ptk::LinkerHandleInit(&linker, context), 0);
        EXPECT_EQ(ptk::LinkerPushAssembly(linker, m_Package.data(), m_Package.size()), 0);
        ptk::OutputDeclaration declaration{};
        // An identity mapping: channel c of the output reads channel c of 0x200. The flag stays 0
        // and both ends are 0, yet the checker's bytes come through unchanged.
        for (int c = 0; c < 4; ++c)
            declaration.channels[c] = ptk::ChannelEntry{0x200, c, 0, 0};
        if (custom != nullptr)
            declaration = *custom;
        uint32_t uid = 0;
        EXPECT_EQ(ptk::LinkerDeclareOutput(linker, &uid, 0, 0, 2, &declaration), 0);
        if (constantSeed)
        {
            const int32_t seed[4] = {7, 0, 0, 0};
            EXPECT_EQ(ptk::LinkerSetConstantInput(linker, 0x101, seed), 0);
        }
        // After these two calls the declared output is the only one in the linked data. Later
        // tests rely on that: they find it at index 0 and as the last record of the data.
        EXPECT_EQ(ptk::LinkerSelectOutputs(linker, 2, 0), 0);
        EXPECT_EQ(ptk::LinkerSelectOutputs(linker, 1, 0x200), 0);
        const void* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(ptk::LinkerLink(linker, &data, &size), 0);
        // The linked bytes are copied out before the linker is released, and the handle is loaded
        // from the copy, which lives as long as the fixture.
        m_Linked.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        ptk::LinkerHandleRelease(linker);
        ptk::LinkerContextRelease(context);
        EXPECT_EQ(ptk::HandleInit(&m_Handle, m_Context, m_Linked.data(), m_Linked.size(), nullptr), 0);
        return uid;
    }

    Host m_Host;
    ptk::Context* m_Context = nullptr;
    ptk::Handle* m_Handle = nullptr;
    std::vector<uint8_t> m_Package;
    std::vector<uint8_t> m_Linked;
};

// Shows the order a host follows: push the wanted outputs by UID, start the handle, then collect
// each result. The checks after the start cover the callback, the size, the pixels and who owns
// the buffer.
TEST_F(KitTest, ALinkedCheckerRendersItsChainThroughTheHostCallbacks)
{
    const uint32_t uid = Link(false);
    ptk::OutputDesc desc;
    ASSERT_EQ(ptk::HandleGetOutputDesc(m_Handle, 0, &desc), 0);
    EXPECT_EQ(desc.uid, uid);
    ASSERT_EQ(ptk::HandlePushOutputs(m_Handle, ptk::kPushOutputUIDs, &uid, 1, 0), 0);
    ASSERT_EQ(ptk::HandleStart(m_Handle, 0), 0);
    // The callback receives the output's index, not its UID, and comes once for the output
    // although four levels are rendered. The braces make a list with the single element 0;
    // parentheses would make an empty vector.
    EXPECT_EQ(m_Host.completed, std::vector<uint32_t>{0});
    ptk::TextureResult result{};
    ASSERT_EQ(ptk::HandleGetOutputs(m_Handle, ptk::kPushOutputUIDs, uid, 1, &result), 0);
    EXPECT_EQ(result.width, 8);
    EXPECT_EQ(result.height, 8);
    // The chain runs down to one texel: 8, 4, 2 and 1 make four levels.
    EXPECT_EQ(result.mipCount, 4);
    // The levels lie one after another in a single buffer with 4 bytes to a texel. The 1 x 1 level
    // follows 64 + 16 + 4 = 84 texels, so it starts at byte 336, and its first channel is (10 +
    // 200) / 2 = 105.
    const uint8_t* pixels = static_cast<const uint8_t*>(result.buffer);
    EXPECT_EQ(pixels[0], 10);   // cell (0, 0): colour A
    EXPECT_EQ(pixels[4], 200);  // cell (1, 0): colour B
    // Row 1 starts 8 texels, or 32 bytes, into the buffer. Cell (0, 1) has colour B, so the
    // pattern alternates down the rows as well as along them.
    EXPECT_EQ(pixels[8 * 4], 200);
    // The 1 x 1 level averages the two colours.
    EXPECT_EQ(pixels[(64 + 16 + 4) * 4], 105);
    // One call frees all the levels, since they share the buffer.
    std::free(result.buffer);
    // The result passed to the caller: a second read finds nothing.
    EXPECT_NE(ptk::HandleGetOutputs(m_Handle, ptk::kPushOutputUIDs, uid, 1, &result), 0);
}

TEST_F(KitTest, AConstantInputLeavesTheHandleAndTheOtherInputsAreListed)
{
    // With the seed 0x101 built in as 7, the size input 0x100 is the only one left: index 0 finds
    // it and index 1 must fail.
    Link(true);
    ptk::InputDesc desc;
    ASSERT_EQ(ptk::HandleGetInputDesc(m_Handle, 0, &desc), 0);
    EXPECT_EQ(desc.uid, 0x100u);
    EXPECT_NE(ptk::HandleGetInputDesc(m_Handle, 1, &desc), 0);
}

TEST_F(KitTest, AnOutputSizeInputResizesTheRenderAndABudgetTooSmallIsRaisedFirst)
{
    const uint32_t uid = Link(false);
    const int32_t size[4] = {4, 2, 0, 0};  // 16 x 4
    ASSERT_EQ(ptk::HandlePushInput(m_Handle, 0, 0, ptk::kInputInteger2, size, 0), 0);
    ptk::ResourceLimits limits{};
    // The top level alone needs 16 * 4 texels of 4 bytes, which is 256, so 16 bytes cannot be
    // enough and the start has to ask for more.
    limits.memoryBudget = 16;
    ASSERT_EQ(ptk::HandleSetResourceLimits(m_Handle, 0, &limits, nullptr, 0), 0);
    // What Raise will grant: 1048576 bytes, far more than this small chain takes. One request is
    // therefore enough, and the count below must be exactly 1.
    m_Host.raisedBudget = 1 << 20;
    ASSERT_EQ(ptk::HandlePushOutputs(m_Handle, ptk::kPushOutputUIDs, &uid, 1, 0), 0);
    ASSERT_EQ(ptk::HandleStart(m_Handle, 0), 0);
    EXPECT_EQ(m_Host.raises, 1);
    ptk::TextureResult result{};
    ASSERT_EQ(ptk::HandleGetOutputs(m_Handle, ptk::kPushOutputUIDs, uid, 1, &result), 0);
    EXPECT_EQ(result.width, 16);
    EXPECT_EQ(result.height, 4);
    std::free(result.buffer);
}

TEST_F(KitTest, ABudgetThatStaysTooSmallFailsTheStartWithoutRendering)
{
    const uint32_t uid = Link(false);
    ptk::ResourceLimits limits{};
    limits.memoryBudget = 1;
    ptk::HandleSetResourceLimits(m_Handle, 0, &limits, nullptr, 0);
    // Raise grants the same single byte again, so the shortage remains after the callback. The
    // start has to give up with kErrorMemory and not keep asking.
    m_Host.raisedBudget = 1;
    ptk::HandlePushOutputs(m_Handle, ptk::kPushOutputUIDs, &uid, 1, 0);
    EXPECT_EQ(ptk::HandleStart(m_Handle, 0), ptk::kErrorMemory);
    // Nothing resets the counter after Link, so zero also means that loading the handle did not go
    // through the malloc callback.
    EXPECT_EQ(m_Host.allocations, 0);
    EXPECT_TRUE(m_Host.completed.empty());
}

TEST_F(KitTest, DamagedPackagesAndLinkedDataAreRefused)
{
    ptk::LinkerContext* context = nullptr;
    ptk::LinkerHandle* linker = nullptr;
    ptk::LinkerContextInit(&context, 65537, 19);
    ptk::LinkerHandleInit(&linker, context);
    // The cuts run from no data at all to a package one byte short. The cut at 12 ends right
    // behind the 4-byte count at offset 8, the same count that the next case overwrites.
    for (size_t cut : {size_t(0), size_t(3), size_t(12), m_Package.size() - 1})
        EXPECT_NE(ptk::LinkerPushAssembly(linker, m_Package.data(), cut), 0) << cut;
    std::vector<uint8_t> huge = m_Package;
    // The count now claims more than two billion entries while the package has kept its length, so
    // it has to be checked against the bytes that are present.
    const uint32_t count = 0x7FFFFFFF;
    std::memcpy(huge.data() + 8, &count, 4);
    EXPECT_NE(ptk::LinkerPushAssembly(linker, huge.data(), huge.size()), 0);
    ptk::LinkerHandleRelease(linker);
    ptk::LinkerContextRelease(context);

    Link(false);
    ptk::Handle* second = nullptr;
    // The data records its own size, and a stated size 4 bytes smaller contradicts it.
    EXPECT_NE(ptk::HandleInit(&second, m_Context, m_Linked.data(), m_Linked.size() - 4, nullptr), 0);
    // Size 0 takes the size the data records.
    ASSERT_EQ(ptk::HandleInit(&second, m_Context, m_Linked.data(), 0, nullptr), 0);
    ptk::HandleRelease(second);
}

TEST_F(KitTest, LinkedDataWhoseChannelLiesOutsideTheTexelIsRefused)
{
    Link(false);
    // The declaration of the only output ends the linked data, so its place is counted back from
    // the end. The offsets below also need the channels to be the first member of
    // OutputDeclaration.
    const size_t declarationAt = m_Linked.size() - sizeof(ptk::OutputDeclaration);
    struct BadChannel
    {
        int channel;
        int32_t value;
    };
    // Valid source channels are 0 to 3. The values -1 and 4 lie just outside, and the two extremes
    // catch a check whose arithmetic overflows. Each case damages a different channel, so a check
    // of the first one alone would not pass.
    const BadChannel cases[] = {{0, -1}, {1, 4}, {2, std::numeric_limits<int32_t>::max()},
                                {3, std::numeric_limits<int32_t>::min()}};
    for (const BadChannel& bad : cases)
    {
        std::vector<uint8_t> damaged = m_Linked;
        const size_t at = declarationAt + static_cast<size_t>(bad.channel) * sizeof(ptk::ChannelEntry) +
                          offsetof(ptk::ChannelEntry, sourceChannel);
        std::memcpy(damaged.data() + at, &bad.value, 4);
        ptk::Handle* handle = nullptr;
        EXPECT_EQ(ptk::HandleInit(&handle, m_Context, damaged.data(), damaged.size(), nullptr), ptk::kErrorData)
            << "channel " << bad.channel << " reads " << bad.value;
        // Reached only when the expectation above has failed; the handle must still go before
        // TearDown releases the context.
        if (handle != nullptr)
        {
            ptk::HandleRelease(handle);
        }
    }
}

TEST_F(KitTest, LinkedDataNamingAFormatOrMipCountTheKitCannotRenderIsRefused)
{
    const uint32_t uid = Link(false);
    // The one output's record: uid, format code, mip count, then its declaration.
    const size_t formatAt = m_Linked.size() - sizeof(ptk::OutputDeclaration) - 8;
    struct DamagedOutputField
    {
        size_t at;
        uint32_t value;
        int expected;
    };
    // The DXT codes have names in the kit but are refused like the unknown 99. Mip counts with the
    // top bit set would be negative as signed numbers and are refused as data errors, while
    // 0x7FFFFFFF is accepted and cut down to the four levels an 8 x 8 texture has.
    const DamagedOutputField cases[] = {
        {formatAt, ptk::kOutputDXT1, ptk::kErrorFormat},
        {formatAt, ptk::kOutputDXT5, ptk::kErrorFormat},
        {formatAt, 99, ptk::kErrorFormat},
        {formatAt, 0xFFFFFFFFu, ptk::kErrorFormat},
        {formatAt + 4, 0x80000000u, ptk::kErrorData},
        {formatAt + 4, 0xFFFFFFFFu, ptk::kErrorData},
        {formatAt + 4, 0x7FFFFFFFu, ptk::kOk},  // as many levels as the size has
    };
    for (const DamagedOutputField& damage : cases)
    {
        std::vector<uint8_t> damaged = m_Linked;
        std::memcpy(damaged.data() + damage.at, &damage.value, 4);
        // Size 0 makes the kit use the recorded size. Both ways must give the same verdict, so
        // each case is loaded twice.
        for (size_t size : {damaged.size(), size_t(0)})
        {
            ptk::Handle* handle = nullptr;
            EXPECT_EQ(ptk::HandleInit(&handle, m_Context, damaged.data(), size, nullptr), damage.expected)
                << "field at " << damage.at << " holds " << damage.value;
            if (handle == nullptr)
            {
                continue;
            }
            // What loads renders its whole chain into the buffer it asked for.
            ASSERT_EQ(ptk::HandlePushOutputs(handle, ptk::kPushOutputUIDs, &uid, 1, 0), 0);
            EXPECT_EQ(ptk::HandleStart(handle, 0), 0);
            ptk::TextureResult result{};
            // A plain test and not an ASSERT, because a fatal failure would leave the loop before
            // the handle is released.
            if (ptk::HandleGetOutputs(handle, ptk::kPushOutputUIDs, uid, 1, &result) == 0)
            {
                EXPECT_EQ(result.mipCount, 4);
                EXPECT_EQ(result.pixelFormat, ptk::kOutputRGBA8);
                std::free(result.buffer);
            }
            else
            {
                ADD_FAILURE() << "no result";
            }
            ptk::HandleRelease(handle);
        }
    }
}

TEST_F(KitTest, MappedChannelEndsThatOverflowOrAreNoNumberStillGiveBytes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Ends
    {
        float low, high;
        int colourA, colourB;  // channel 0 of the checker's two cells (source bytes 10 and 200)
    };
    // A byte b maps to low + (high - low) * b / 255, so ends 1 and 0 turn 10 into 245 and 200 into
    // 55. With ends of -3e38 and 3e38 the difference 6e38 does not fit a float, yet 10 must still
    // land far below zero (byte 0) and 200 far above one (byte 255). Cases without a numeric
    // answer give 0.
    const Ends cases[] = {
        {0.0f, 1.0f, 10, 200},    {1.0f, 0.0f, 245, 55},   {nan, 1.0f, 0, 0},     {0.0f, nan, 0, 0},
        {inf, -inf, 0, 0},        {0.0f, inf, 255, 255},   {-3e38f, 3e38f, 0, 255}, {3e38f, -3e38f, 255, 0},
    };
    for (const Ends& ends : cases)
    {
        // Link stores a new handle over the old one, so the handle of the previous round is
        // released here first.
        if (m_Handle != nullptr)
        {
            ptk::HandleRelease(m_Handle);
            m_Handle = nullptr;
        }
        ptk::OutputDeclaration declaration{};
        for (int c = 0; c < 4; ++c)
            declaration.channels[c] = ptk::ChannelEntry{0x200, c, ends.low, ends.high};
        // Makes the channel ends count. The declaration that Link builds by default leaves the
        // flag at 0.
        declaration.flag = 1;
        const uint32_t uid = Link(false, &declaration);
        ASSERT_NE(m_Handle, nullptr);
        ASSERT_EQ(ptk::HandlePushOutputs(m_Handle, ptk::kPushOutputUIDs, &uid, 1, 0), 0);
        ASSERT_EQ(ptk::HandleStart(m_Handle, 0), 0);
        ptk::TextureResult result{};
        ASSERT_EQ(ptk::HandleGetOutputs(m_Handle, ptk::kPushOutputUIDs, uid, 1, &result), 0);
        const uint8_t* pixels = static_cast<const uint8_t*>(result.buffer);
        EXPECT_EQ(pixels[0], ends.colourA) << ends.low << " .. " << ends.high;
        EXPECT_EQ(pixels[4], ends.colourB) << ends.low << " .. " << ends.high;
        std::free(result.buffer);
    }
}

TEST_F(KitTest, AHandleReleasedFromItsOwnCallbackGoesOnceTheStartReturns)
{
    // The callbacks release the handle they are told about; the kit must not touch it afterwards.
    static int s_ReleaseResult = -1;
    // These two are static because the lambdas below must capture nothing to become plain function
    // pointers.
    static int s_Calls = 0;
    struct Case
    {
        const char* name;
        int kind;
        void* callback;
        uint64_t budget;
        int status;
    };
    // The unary plus turns the lambda into a function pointer, which can then be cast to void*; a
    // lambda object could not.
    auto* releaseOnCompletion = +[](ptk::Handle* handle, uint32_t) {
        ++s_Calls;
        s_ReleaseResult = ptk::HandleRelease(handle);
    };
    auto* releaseOnRaise = +[](ptk::Handle* handle) {
        ++s_Calls;
        s_ReleaseResult = ptk::HandleRelease(handle);
    };
    // Releasing on completion lets the start end with kOk, as the output is already done.
    // Releasing while the budget is being raised leaves nothing to render for, so the start
    // reports kErrorState. The budget of 1 in that row is what forces the request.
    const Case cases[] = {
        {"completed", ptk::kCallbackOutputCompleted, reinterpret_cast<void*>(releaseOnCompletion), 0, ptk::kOk},
        {"raise budget", ptk::kCallbackRaiseBudget, reinterpret_cast<void*>(releaseOnRaise), 1, ptk::kErrorState},
    };
    for (const Case& test : cases)
    {
        s_ReleaseResult = -1;
        s_Calls = 0;
        // The counter covers the whole kit and other tests add to it, so only the difference
        // across this case counts.
        const uint64_t releasedBefore = ptk::GetKitCounters().handlesReleased;
        ptk::ContextSetCallback(m_Context, test.kind, test.callback);
        const uint32_t uid = Link(false);
        ptk::ResourceLimits limits{};
        limits.memoryBudget = test.budget;
        ptk::HandleSetResourceLimits(m_Handle, 0, &limits, nullptr, 0);
        ASSERT_EQ(ptk::HandlePushOutputs(m_Handle, ptk::kPushOutputUIDs, &uid, 1, 0), 0);
        EXPECT_EQ(ptk::HandleStart(m_Handle, 0), test.status) << test.name;
        // Left set, the pointer would make TearDown release the handle a second time.
        m_Handle = nullptr;  // gone with the start
        EXPECT_EQ(s_Calls, 1) << test.name;
        EXPECT_EQ(s_ReleaseResult, ptk::kOk) << test.name;
        // Exactly one more: the release asked for in the callback has taken effect by the time the
        // start returns, and took effect once.
        EXPECT_EQ(ptk::GetKitCounters().handlesReleased, releasedBefore + 1) << test.name;
        // Both usual callbacks go back in, so that the next case meets only its own releasing
        // callback.
        ptk::ContextSetCallback(m_Context, ptk::kCallbackOutputCompleted, reinterpret_cast<void*>(&Completed));
        ptk::ContextSetCallback(m_Context, ptk::kCallbackRaiseBudget, reinterpret_cast<void*>(&Raise));
    }
}

TEST_F(KitTest, PushingAPackageTwiceRenamesTheSecondCopysUIDs)
{
    // Static because the callback captures nothing, and cleared because a repeated run in the same
    // process would still find the old entries.
    static std::vector<std::pair<uint32_t, uint32_t>> s_Changes;
    s_Changes.clear();
    ptk::LinkerContext* context = nullptr;
    ptk::LinkerHandle* linker = nullptr;
    ptk::LinkerContextInit(&context, 65537, 19);
    ptk::LinkerContextSetCallback(context, ptk::kLinkerCallbackUIDChanged,
                                  reinterpret_cast<void*>(+[](int kind, uint32_t from, uint32_t to) {
                                      // Folds the kind into the top bit, so one number shows both:
                                      // UID 0x100 reported with kind 1 is stored as 0x80000100,
                                      // and any other kind leaves the UID as it is.
                                      s_Changes.emplace_back(from | (kind == 1 ? 0x80000000u : 0), to);
                                  }));
    ptk::LinkerHandleInit(&linker, context);
    ASSERT_EQ(ptk::LinkerPushAssembly(linker, m_Package.data(), m_Package.size()), 0);
    EXPECT_TRUE(s_Changes.empty());
    ASSERT_EQ(ptk::LinkerPushAssembly(linker, m_Package.data(), m_Package.size()), 0);
    // The package holds two inputs and one output, and each of them clashes with the first copy.
    // The inputs are reported first, so entry 2 is the output 0x200.
    ASSERT_EQ(s_Changes.size(), 3u);
    EXPECT_EQ(s_Changes[0].first, 0x80000100u);
    EXPECT_EQ(s_Changes[2].first, 0x200u);
    EXPECT_NE(s_Changes[2].second, 0x200u);
    ptk::LinkerHandleRelease(linker);
    ptk::LinkerContextRelease(context);
}
} // namespace
