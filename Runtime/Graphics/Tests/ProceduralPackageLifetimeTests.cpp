// A package destroyed while materials made from it live on: they must not
// reach it again when they next link.
#include <gtest/gtest.h>
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"

namespace
{
using namespace proceduraltest;

// Adds nothing to ProceduralTest. Its test destroys an archive under a live material and then
// makes the material link by one of two routes, expecting a refusal and no kit handle both times.
class ProceduralPackageLifetimeTest : public ProceduralTest
{
};

TEST_F(ProceduralPackageLifetimeTest, AMaterialLinkingAfterItsPackageWentIsUnusable)
{
    struct Case
    {
        const char* how;
        uint32_t flags;
        std::function<void(SubstanceSystem&, ProceduralMaterial&)> relink;
    };
    const Case cases[] = {
        {"asked to generate before its first link", 0,
         [](SubstanceSystem& system, ProceduralMaterial& m) {
             system.QueueGeneration(&m);
             // Runs the request on the test's own thread, so the link attempt is over when relink
             // returns.
             system.ProcessNextRequest();
         }},
        {"relinked at once by a built-in input", kProceduralFixedLinked,
         [](SubstanceSystem&, ProceduralMaterial& m) {
             SubstanceValue seed;
             seed.scalar[0] = 3;
             // For a fixed-linked material, setting this input relinks within the call; no queue
             // or worker step is involved.
             m.SetInputValue("$randomseed", seed);
         }},
    };
    for (const Case& c : cases)
    {
        SubstanceArchive& archive = NewArchive();
        ProceduralTexture& output = NewOutput(kCheckerUid);
        ProceduralMaterial& material = NewMaterial(&archive, {&output}, 1, c.flags);
        // The flagged case needs a first link so that there is something to relink. The other must
        // meet the missing package at its very first link, so it is left unlinked.
        if (c.flags != 0)
        {
            Link({&material});
            ASSERT_NE(material.GetKitHandle(), nullptr) << c.how;
        }
        Forget(&archive);
        DestroyObjectImmediate(&archive);
        EXPECT_EQ(material.GetPackage(), nullptr) << c.how;

        // The worker has to be asleep first, because relink does the worker's job on this thread.
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return !System().IsWorkerAwake(); })) << c.how;
        c.relink(System(), material);
        EXPECT_TRUE(material.HasFlags(kProceduralUnusable)) << c.how;
        EXPECT_EQ(material.GetKitHandle(), nullptr) << c.how;
        System().Update(false);
        EXPECT_NE(output.GetState(), ProceduralTexture::kGenerated) << c.how;
    }
}
} // namespace
