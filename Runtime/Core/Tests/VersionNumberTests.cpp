#include <gtest/gtest.h>
#include "Runtime/Core/Utilities/EngineVersion.h"
#include "Runtime/Core/Utilities/VersionNumber.h"

TEST(VersionNumberTest, PacksVersionTexts)
{
    struct Case { const char* text; uint32_t packed; };
    const Case cases[] = {
        {"2.6.1f3", 0x02618003u},
        {"4.5.5p1", 0x0455A001u},
        {"4.6.1p3", 0x0461A003u},
        {"3.2.0a1", 0x03204001u},
        {"3.5.0b7", 0x03506007u},
        {"4.0.0d2", 0x04002002u},
        {"4.3.2r1", 0x04328001u},
        {"4.3.2F1", 0x04328001u},   // either case of the type letter
        {"4.3.2P12", 0x0432A012u},
        {"4.3.2f123", 0x04328123u},
        {"4.3.2f1234", 0x04328123u}, // at most three build digits
        {"4.3.2x5", 0x04320005u},   // unknown type letter
        {"4.3.2", 0x04328000u},     // no type: final, build 0
        {"4.3", 0x04308000u},
        {"4", 0x04008000u},
        {"4.", 0x04008000u},        // a '.' at the end stops everything
        {"4.3.", 0x04308000u},
        {"3.0.0.a1", 0x03000491u},  // '.' in the type position, "a1" read as digits
        {"10.0.0f1", 0x10008001u},
        {"", 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.packed, VersionStringToNumber(c.text)) << '"' << c.text << '"';
}

TEST(VersionNumberTest, OrderOfNumbersIsTheOrderOfReleases)
{
    const char* releases[] = {"3.2.0a1", "3.2.0b1", "3.2.0f1", "3.2.0p1", "3.2.1d1", "3.5.7f6", "4.0.0a1",
                              "4.5.5f1", "4.5.5p1", "4.5.5p2", "4.6.1p3", "9.9.9p9", "10.0.0f1", "10.0.1f1"};
    for (size_t i = 1; i < std::size(releases); ++i)
        EXPECT_LT(VersionStringToNumber(releases[i - 1]), VersionStringToNumber(releases[i]))
            << releases[i - 1] << " < " << releases[i];
}

TEST(VersionNumberTest, NullTextGivesZero)
{
    EXPECT_EQ(0u, VersionStringToNumber(nullptr));
}

TEST(VersionNumberTest, EngineReleaseAndDataLevelOrderAsTheirRulesNeed)
{
    // This engine's first release sorts after its pre-releases and before the
    // older numbering's levels the compatibility rules name.
    EXPECT_EQ(VersionStringToNumber(kEngineVersionString), 0x01008001u);
    EXPECT_LT(VersionStringToNumber("0.9.9f9"), VersionStringToNumber(kEngineVersionString));
    EXPECT_LT(VersionStringToNumber(kEngineVersionString), VersionStringToNumber("2.6.1f3"));
    // Data this engine writes must get every current behaviour.
    EXPECT_GT(VersionStringToNumber(kDataBehaviourVersionString),
              VersionStringToNumber(kFocusMessagesDataVersionString));
}
