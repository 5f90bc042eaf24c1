// Physic materials whose friction or bounciness from their file the kit would
// refuse: mended on the way in, with one error naming the field.
#include <functional>
#include <limits>
#include <string>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

// Each case sends one bad value through a real file: the setter puts it on a fresh material, the
// writer stores it, and the load has to mend it. This relies on the setters keeping the value as
// given, for a setter that mended it would leave nothing for the load to report.
TEST_F(PhysicsFileTest, AMaterialWithAnUnusableFrictionOrBouncinessFromItsFileKeepsItsKitMaterial)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    using Setter = std::function<void(PhysicMaterial&, float)>;
    using Getter = std::function<float(const PhysicMaterial&)>;
    // Each field gets a setter and getter pair, so one loop body can serve all the rows below.
    const Setter setDynamic = [](PhysicMaterial& m, float v) { m.SetDynamicFriction(v); };
    const Getter getDynamic = [](const PhysicMaterial& m) { return m.GetDynamicFriction(); };
    const Setter setStatic = [](PhysicMaterial& m, float v) { m.SetStaticFriction(v); };
    const Getter getStatic = [](const PhysicMaterial& m) { return m.GetStaticFriction(); };
    const Setter setDynamic2 = [](PhysicMaterial& m, float v) { m.SetDynamicFriction2(v); };
    const Getter getDynamic2 = [](const PhysicMaterial& m) { return m.GetDynamicFriction2(); };
    const Setter setStatic2 = [](PhysicMaterial& m, float v) { m.SetStaticFriction2(v); };
    const Getter getStatic2 = [](const PhysicMaterial& m) { return m.GetStaticFriction2(); };
    const Setter setBounce = [](PhysicMaterial& m, float v) { m.SetBounciness(v); };
    const Getter getBounce = [](const PhysicMaterial& m) { return m.GetBounciness(); };
    const char* const dynamicMessage = "PhysicMaterial dynamicFriction must be a finite number of 0 or more; ";
    const char* const staticMessage = "PhysicMaterial staticFriction must be a finite number of 0 or more; ";
    const struct
    {
        const Setter& set;
        const Getter& get;
        float value;
        // The fallback depends on the field and on the kind of bad value. For the two main
        // frictions a NaN or positive infinity becomes 0.4, while a dynamic friction of -1 becomes
        // 0. In the rows for the second pair and for bounciness the result is 0.
        float kept;
        std::string message;
    } cases[] = {
        {setDynamic, getDynamic, nan, 0.4F, std::string(dynamicMessage) + "0.4 is used."},
        {setDynamic, getDynamic, -1.0F, 0.0F, std::string(dynamicMessage) + "0 is used."},
        {setStatic, getStatic, infinity, 0.4F, std::string(staticMessage) + "0.4 is used."},
        {setDynamic2, getDynamic2, -infinity, 0.0F,
         "PhysicMaterial dynamicFriction2 must be a finite number of 0 or more; 0 is used."},
        {setStatic2, getStatic2, nan, 0.0F,
         "PhysicMaterial staticFriction2 must be a finite number of 0 or more; 0 is used."},
        {setBounce, getBounce, nan, 0.0F, "PhysicMaterial bounciness must be a number; 0 is used."},
    };
    // Gives each case a file of its own, material0.assets onwards, so no load can meet an earlier
    // case's objects.
    int fileIndex = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        PhysicMaterial& written = Make<PhysicMaterial>();
        written.SetName("Ice");
        // Both main frictions start out usable, so the field set by the case is the only one with
        // something to report.
        written.SetDynamicFriction(0.1F);
        written.SetStaticFriction(0.1F);
        c.set(written, c.value);
        const std::string file = "material" + std::to_string(fileIndex++) + ".assets";
        SerializedFileWriter writer;
        writer.AddObject(1, written);
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(file)));
        // Cleared after the writing, so that the counts below cover the load alone.
        m_Log.Clear();
        PhysicMaterial* loaded = Load<PhysicMaterial>(file.c_str(), 1);
        ASSERT_NE(loaded, nullptr);
        // Also catches a NaN left in place, since NaN compares unequal to everything.
        EXPECT_EQ(c.get(*loaded), c.kept);
        // The kit takes the mended material rather than standing in the default one.
        EXPECT_NE(loaded->GetKitMaterial(), nullptr);
        // Index 0 belongs to the scene's default material, which is where a refused material ends
        // up.
        EXPECT_NE(loaded->GetMaterialIndex(), 0);
        EXPECT_EQ(m_Log.CountMessage(c.message), 1U);
        // Together with the count above: the expected message came once and no other error came
        // with it.
        EXPECT_EQ(m_Log.Errors().size(), 1U);
    }
}
