// The view tree, image views, activity indicators, windows, images read from
// PNG files and interface files read from a bundle folder.
#include <gtest/gtest.h>
#include <ftw.h>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/UIKit/InterfaceFile.h"
#include "Platform/UIKit/TestSupport/PngFiles.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIWindow.h"

namespace
{
// Covers the view tree with its resizing rules, activity indicators, the key window, images
// decoded from PNG files and views built from interface files. The tree tests work on views on the
// stack, so scopes decide when a view is destroyed and its links must go. The file tests write
// their input into a temporary folder made for each test, load it through the code under test, and
// compare captured stderr where a message is expected. Afterwards the folder is walked and this
// callback removes each entry; a result other than zero would stop the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// Gives each test an empty folder of its own, so files of the same name in two tests never meet.
// The image and interface tests use it under two alias names, which keeps them in separate suites.
class BundleFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string and not a
        // literal; afterwards the string holds the real path.
        std::string pattern = "/tmp/uikit-bundle-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }
    // FTW_DEPTH visits a folder's contents before the folder, which can only be removed once
    // empty. FTW_PHYS does not follow symbolic links, so a link itself is removed and not what it
    // points to. At most 16 directories are held open at once.
    void TearDown() override { nftw(m_Folder.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
    std::string File(const std::string& name) const { return m_Folder + "/" + name; }
    // A failed assertion here leaves only this helper; the test that called it goes on, though it
    // is marked as failed.
    void WriteText(const std::string& name, const std::string& text) const
    {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(File(name), text, error)) << error;
    }
    std::string m_Folder;
};
} // namespace

TEST(ViewTree, SubviewsKeepOrderMoveBetweenParentsAndComeToTheFront)
{
    UIView parent;
    UIView other;
    UIView a;
    UIView b;
    ASSERT_TRUE(parent.AddSubview(&a));
    ASSERT_TRUE(parent.AddSubview(&b));
    EXPECT_EQ(parent.Subviews(), (std::vector<UIView*>{&a, &b}));
    EXPECT_EQ(a.Superview(), &parent);

    // The front is the end of the list: moving a there turns {a, b} into {b, a}.
    parent.BringSubviewToFront(&a);
    EXPECT_EQ(parent.Subviews(), (std::vector<UIView*>{&b, &a}));
    parent.BringSubviewToFront(&other); // not a subview: nothing changes
    EXPECT_EQ(parent.Subviews(), (std::vector<UIView*>{&b, &a}));

    // A view has one parent at a time, so adding it elsewhere takes it out of its old parent
    // without a separate removal.
    ASSERT_TRUE(other.AddSubview(&a));
    EXPECT_EQ(parent.Subviews(), (std::vector<UIView*>{&b}));
    EXPECT_EQ(a.Superview(), &other);

    b.RemoveFromSuperview();
    EXPECT_TRUE(parent.Subviews().empty());
    EXPECT_EQ(b.Superview(), nullptr);
    b.RemoveFromSuperview(); // twice is harmless
}

TEST(ViewTree, CyclesAndNullAreRefused)
{
    UIView top;
    UIView middle;
    UIView leaf;
    ASSERT_TRUE(top.AddSubview(&middle));
    ASSERT_TRUE(middle.AddSubview(&leaf));
    // Top is already above leaf, through middle; adding it below leaf would close the tree into a
    // ring.
    EXPECT_FALSE(leaf.AddSubview(&top));
    EXPECT_FALSE(middle.AddSubview(&middle));
    EXPECT_FALSE(top.AddSubview(nullptr));
    // The refused call must not have set the parent link before it noticed the ring.
    EXPECT_EQ(top.Superview(), nullptr);
    EXPECT_TRUE(leaf.IsDescendantOf(&top));
    EXPECT_FALSE(top.IsDescendantOf(&leaf));
}

TEST(ViewTree, DestroyedViewsLeaveTheTree)
{
    UIView parent;
    // Declared outside the scope so that it outlives middle, its parent.
    UIView child;
    {
        // Has both a parent and a subview when it is destroyed, so links in both directions have
        // to be cleared: the parent's list entry and the child's superview.
        UIView middle;
        parent.AddSubview(&middle);
        middle.AddSubview(&child);
    }
    EXPECT_TRUE(parent.Subviews().empty());
    EXPECT_EQ(child.Superview(), nullptr);
    {
        UIView owner;
        // The same for a parent that goes first: its subview lives on with no superview.
        owner.AddSubview(&parent);
    }
    EXPECT_EQ(parent.Superview(), nullptr);
}

TEST(ViewTree, FlexibleSubviewsFollowTheBoundsAndCentresKeepTheSize)
{
    UIView parent(0, 0, 320, 480);
    UIView both(0, 0, 320, 480);
    both.SetAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    UIView widthOnly(0, 0, 100, 50);
    widthOnly.SetAutoresizingMask(kViewAutoresizingFlexibleWidth);
    UIView fixed(0, 0, 10, 10);
    parent.AddSubview(&both);
    parent.AddSubview(&widthOnly);
    parent.AddSubview(&fixed);

    // The parent grows by 160 in width and shrinks by 160 in height. Flexible sides take on that
    // difference, not the ratio: the width of 100 becomes 260, where scaling by 480/320 would give
    // 150. Sides without their flag keep their size.
    parent.SetBoundsSize(480, 320);
    EXPECT_EQ(both.BoundsWidth(), 480.0F);
    EXPECT_EQ(both.BoundsHeight(), 320.0F);
    EXPECT_EQ(widthOnly.BoundsWidth(), 260.0F);
    EXPECT_EQ(widthOnly.BoundsHeight(), 50.0F);
    EXPECT_EQ(fixed.BoundsWidth(), 10.0F);

    parent.SetAutoresizesSubviews(false);
    parent.SetBoundsSize(320, 480);
    // The parent is back at 320 wide, while this subview keeps the 480 it got before resizing was
    // switched off.
    EXPECT_EQ(both.BoundsWidth(), 480.0F) << "subviews stay when the parent does not resize them";

    // The size stays 10 by 10 and the origin moves to the centre less half a side: 100 - 5 = 95
    // and 200 - 5 = 195.
    fixed.SetCenter({100, 200});
    EXPECT_EQ(fixed.OriginInWindow().x, 95.0F);
    EXPECT_EQ(fixed.OriginInWindow().y, 195.0F);
    EXPECT_EQ(fixed.Center().x, 100.0F);
    // The view answers with its own size, not the 1000 on offer.
    EXPECT_EQ(fixed.SizeThatFits({1000, 1000}).width, 10.0F);
}

// A size, frame or centre that is no finite number is refused with an error
// and changes nothing; sizes near the float range grow their flexible
// subviews within it (no infinite side, no NaN from two infinite ones).
TEST(ViewTree, SizesThatAreNoFiniteNumberAreRefusedAndGrowthStaysInTheFloatRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An origin other than zero, so that a refused change which reset it would be noticed.
    UIView parent(1, 2, 320, 480);
    UIView child(0, 0, 320, 480);
    UIView grandchild(0, 0, 320, 480);
    child.SetAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    grandchild.SetAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    parent.AddSubview(&child);
    child.AddSubview(&grandchild);
    // Each change has a single bad number among usable ones. Were the usable part applied, as the
    // 10 by 10 size beside the NaN origin, the checks below would show it.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } refused[] = {
        {"bounds NaN", [&] { parent.SetBoundsSize(nan, 10); }},
        {"bounds endless", [&] { parent.SetBoundsSize(10, -inf); }},
        {"frame NaN origin", [&] { parent.SetFrame(nan, 0, 10, 10); }},
        {"frame endless size", [&] { parent.SetFrame(0, 0, inf, 10); }},
        {"centre endless", [&] { parent.SetCenter({inf, 0}); }},
        {"centre NaN", [&] { parent.SetCenter({0, nan}); }},
    };
    for (const auto& c : refused)
    {
        testing::internal::CaptureStderr();
        c.change();
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("no finite"), std::string::npos) << c.what << ": " << printed;
        EXPECT_EQ(parent.OriginInWindow().x, 1.0F) << c.what;
        EXPECT_EQ(parent.OriginInWindow().y, 2.0F) << c.what;
        EXPECT_EQ(parent.BoundsWidth(), 320.0F) << c.what;
        EXPECT_EQ(parent.BoundsHeight(), 480.0F) << c.what;
        // The lowest view shows that a refused size did not travel down the tree either.
        EXPECT_EQ(grandchild.BoundsWidth(), 320.0F) << c.what;
    }
    // Steps whose growth passes the float range.
    for (const float side : {1e38F, -3e38F, 3e38F, -3e38F, 3.4e38F, 0.0F})
    {
        // Going from -3e38 to 3e38 is a difference of 6e38, while the largest float is about
        // 3.4e38. Plain float arithmetic would make that infinite, and a later step in the other
        // direction could turn it into NaN.
        parent.SetBoundsSize(side, side);
        // The grandchild is checked too, as it grows by what its own parent grew and so meets the
        // result of the first computation.
        for (const UIView* view : {&child, &grandchild})
        {
            EXPECT_TRUE(std::isfinite(view->BoundsWidth()) && std::isfinite(view->BoundsHeight()))
                << side << ": " << view->BoundsWidth() << " x " << view->BoundsHeight();
            // A negative side given to the parent must not leave a subview with a negative width.
            EXPECT_GE(view->BoundsWidth(), 0.0F) << side;
        }
    }
}

TEST(ViewTree, ActivityIndicatorShowsOnlyWhileAnimating)
{
    // The style alone sets the size, since the constructor takes no frame: style 0 is 37 points
    // wide, the other two 20.
    const struct
    {
        int style;
        float side;
    } cases[] = {{0, 37.0F}, {1, 20.0F}, {2, 20.0F}};
    for (const auto& c : cases)
    {
        UIActivityIndicatorView indicator(c.style);
        EXPECT_EQ(indicator.Style(), c.style);
        EXPECT_EQ(indicator.BoundsWidth(), c.side);
        // Hidden from the start, before any call to start or stop.
        EXPECT_TRUE(indicator.IsHidden());
        indicator.StartAnimating();
        EXPECT_TRUE(indicator.IsAnimating());
        EXPECT_FALSE(indicator.IsHidden());
        indicator.StopAnimating();
        EXPECT_FALSE(indicator.IsAnimating());
        EXPECT_TRUE(indicator.IsHidden());
    }
}

TEST(ViewTree, OneKeyWindowUntilItGoes)
{
    // The key window is shared by the whole process, so this also relies on no earlier test having
    // left one behind.
    EXPECT_EQ(UIWindow::KeyWindow(), nullptr);
    UIWindow first(0, 0, 320, 480);
    EXPECT_TRUE(first.IsHidden());
    first.MakeKeyAndVisible();
    EXPECT_FALSE(first.IsHidden());
    {
        UIWindow second(0, 0, 320, 480);
        second.MakeKeyAndVisible();
        EXPECT_EQ(UIWindow::KeyWindow(), &second);
        EXPECT_FALSE(first.IsKeyWindow());
    }
    // Destroying the key window leaves none; the role does not fall back to the first window,
    // although that is still alive and visible.
    EXPECT_EQ(UIWindow::KeyWindow(), nullptr);
}

using ImageFiles = BundleFolder;

TEST_F(ImageFiles, PngFilesDecodeWithTheScaleOfTheirName)
{
    ASSERT_TRUE(uikit_test::WriteSolidPng(File("Picture@2x.png"), 8, 6, 0x11223344u));
    // The scale mark is found even when a device suffix follows it.
    ASSERT_TRUE(uikit_test::WriteSolidPng(File("Picture@3x~ipad.png"), 9, 3));
    ASSERT_TRUE(uikit_test::WriteSolidPng(File("Picture.png"), 4, 4));

    const std::shared_ptr<UIImage> doubled = UIImage::ImageWithContentsOfFile(File("Picture@2x.png"));
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled->PixelWidth(), 8u);
    EXPECT_EQ(doubled->PixelHeight(), 6u);
    // Points are pixels divided by the scale: 8 / 2 = 4 wide and 6 / 2 = 3 high.
    EXPECT_EQ(doubled->PointWidth(), 4.0F);
    EXPECT_EQ(doubled->PointHeight(), 3.0F);
    // Four bytes for each pixel, 192 in all, with no padding between rows.
    ASSERT_EQ(doubled->Pixels().size(), 8u * 6u * 4u);
    // The colour's highest byte comes first in memory: 0x11223344 is stored as 11, 22, 33, 44.
    EXPECT_EQ(doubled->Pixels()[0], 0x11);
    EXPECT_EQ(doubled->Pixels()[3], 0x44);
    EXPECT_EQ(UIImage::ImageWithContentsOfFile(File("Picture@3x~ipad.png"))->Scale(), 3.0F);
    EXPECT_EQ(UIImage::ImageWithContentsOfFile(File("Picture.png"))->Scale(), 1.0F);

    UIImageView view(doubled);
    // The view takes its size from the image in points, not from its 8 by 6 pixels.
    EXPECT_EQ(view.BoundsWidth(), 4.0F);
    EXPECT_EQ(view.BoundsHeight(), 3.0F);
    EXPECT_EQ(view.Image(), doubled);
}

TEST_F(ImageFiles, MissingFilesGiveNoImageAndDamagedOnesSaySo)
{
    // One capture spans all three lookups, so a message from any of them fails the test.
    testing::internal::CaptureStderr();
    EXPECT_EQ(UIImage::ImageWithContentsOfFile(File("None.png")), nullptr);
    EXPECT_EQ(UIImage::ImageWithContentsOfFile(""), nullptr);
    EXPECT_EQ(UIImage::ImageWithContentsOfFile(m_Folder), nullptr) << "a folder is no image";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing picture is not an error";

    ASSERT_TRUE(uikit_test::WriteSolidPng(File("Whole.png"), 16, 16));
    std::string whole;
    std::string error;
    bool missing = false;
    ASSERT_TRUE(ReadWholeFile(File("Whole.png"), whole, missing, error));
    // Half the file still begins with a valid signature and fails later in decoding, while the
    // text file fails at the signature. Both must give the same message.
    WriteText("Cut.png", whole.substr(0, whole.size() / 2));
    WriteText("Text.png", "not a picture at all");
    for (const char* name : {"Cut.png", "Text.png"})
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(UIImage::ImageWithContentsOfFile(File(name)), nullptr) << name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not read image"), std::string::npos) << name;
    }
}

// A small file whose header claims a picture of gigabytes is refused before any pixel memory is taken.
TEST_F(ImageFiles, HeadersClaimingHugePicturesAreRefused)
{
    ASSERT_TRUE(uikit_test::WriteSolidPng(File("Small.png"), 16, 16));
    std::string png;
    std::string error;
    bool missing = false;
    ASSERT_TRUE(ReadWholeFile(File("Small.png"), png, missing, error));
    // Signature (8), then the header chunk: length (4), "IHDR", width, height, ... and its CRC at 29.
    ASSERT_EQ(png.compare(12, 4, "IHDR"), 0);
    // Writes a number with its highest byte first, as PNG stores them: 20000 is 0x4E20 and becomes
    // 00 00 4E 20.
    const auto putBig = [&png](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    // Width is at 8 + 4 + 4 = 16, after the signature, the chunk length and the chunk type; height
    // follows at 20.
    putBig(16, 20000);
    putBig(20, 20000);
    // The checksum has to match the changed header, or the file could be refused as damaged before
    // its size is looked at. It covers the chunk type and the 13 data bytes, 12 up to 28, but not
    // the length field.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; ++i)
    {
        crc ^= static_cast<uint8_t>(png[i]);
        // One step for each bit, lowest first. The subtraction gives a mask of all ones when the
        // low bit is set and zero otherwise, so the polynomial is applied only then.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The checksum is stored inverted, as CRC-32 ends with that step.
    putBig(29, ~crc);
    WriteText("Huge.png", png);

    testing::internal::CaptureStderr();
    EXPECT_EQ(UIImage::ImageWithContentsOfFile(File("Huge.png")), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    // At four bytes a pixel, 20000 x 20000 would need 1.6 GB. Looking for the dimensions in the
    // message proves that the size was the reason.
    EXPECT_NE(said.find("too large (20000x20000 pixels)"), std::string::npos) << said;
}

using InterfaceFiles = BundleFolder;

TEST_F(InterfaceFiles, TopLevelObjectsAreMadeInOrder)
{
    ASSERT_TRUE(uikit_test::WriteSolidPng(File("Logo.png"), 20, 10));
    // The count under "objects" says how many entries to read, and each object's values have its
    // index in their key. The image is given without folder or extension and is found as Logo.png
    // in the same folder.
    WriteText("Launch.nib", EncodePropertyDictionary({
                                {"objects", PropertyValue::Integer(2)},
                                {"object.0.class", PropertyValue::String("UIView")},
                                {"object.0.frame", PropertyValue::String("0 0 320 480")},
                                {"object.0.backgroundColor", PropertyValue::String("1 0.5 0 1")},
                                {"object.0.autoresizingMask", PropertyValue::Integer(18)},
                                {"object.1.class", PropertyValue::String("UIImageView")},
                                {"object.1.image", PropertyValue::String("Logo")},
                                {"object.1.frame", PropertyValue::String("10 20 20 10")},
                            }));
    const std::vector<std::unique_ptr<UIView>> objects = LoadInterfaceFileFromBundle(m_Folder, "Launch");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->BoundsWidth(), 320.0F);
    EXPECT_EQ(objects[0]->BoundsHeight(), 480.0F);
    EXPECT_EQ(objects[0]->BackgroundColor().green, 0.5F);
    EXPECT_EQ(objects[0]->AutoresizingMask(), 18);
    // The cast succeeds only if the class name in the file decided which type was made.
    const auto* imageView = dynamic_cast<const UIImageView*>(objects[1].get());
    ASSERT_NE(imageView, nullptr);
    ASSERT_NE(imageView->Image(), nullptr);
    EXPECT_EQ(imageView->Image()->PixelWidth(), 20u);
    EXPECT_EQ(imageView->OriginInWindow().x, 10.0F);
    EXPECT_EQ(imageView->OriginInWindow().y, 20.0F);
}

TEST_F(InterfaceFiles, BadFilesAndObjectsAreReportedAndSkipped)
{
    // Three objects are announced but only two described. Object 0 names a class the loader does
    // not make, and object 2 has no keys at all.
    WriteText("Mixed.nib", EncodePropertyDictionary({
                               {"objects", PropertyValue::Integer(3)},
                               {"object.0.class", PropertyValue::String("UIButton")},
                               {"object.1.class", PropertyValue::String("UIView")},
                               {"object.1.frame", PropertyValue::String("1 2 three 4")},
                           }));
    testing::internal::CaptureStderr();
    const std::vector<std::unique_ptr<UIView>> objects = LoadInterfaceFileFromBundle(m_Folder, "Mixed");
    const std::string messages = testing::internal::GetCapturedStderr();
    // Skipped objects leave no gap in the result: object 1 of the file is at index 0 here.
    ASSERT_EQ(objects.size(), 1u) << "the unknown class and the object without one are skipped";
    EXPECT_EQ(objects[0]->BoundsWidth(), 0.0F) << "an unreadable frame leaves the view empty";
    EXPECT_NE(messages.find("object 0 has no known class"), std::string::npos) << messages;
    EXPECT_NE(messages.find("object 2 has no known class"), std::string::npos) << messages;
    EXPECT_NE(messages.find("object 1 has an unreadable frame"), std::string::npos) << messages;

    // Damaged frames, each after numbers that do read: none of them moves or
    // sizes its view, which keeps the default frame.
    const char* const damagedFrames[] = {"5 6 70 eighty", "5 6 70 80 90", "5,6,70,80", "5 6 1e99 80", "5 6 70"};
    // Taken from the array, so a frame added there is written, loaded and checked without further
    // changes.
    constexpr int64_t kDamagedCount = sizeof(damagedFrames) / sizeof(damagedFrames[0]);
    PropertyDictionary damaged{{"objects", PropertyValue::Integer(kDamagedCount)}};
    for (int64_t i = 0; i < kDamagedCount; ++i)
    {
        damaged["object." + std::to_string(i) + ".class"] = PropertyValue::String("UIView");
        damaged["object." + std::to_string(i) + ".frame"] = PropertyValue::String(damagedFrames[i]);
    }
    WriteText("DamagedFrames.nib", EncodePropertyDictionary(damaged));
    testing::internal::CaptureStderr();
    const std::vector<std::unique_ptr<UIView>> views = LoadInterfaceFileFromBundle(m_Folder, "DamagedFrames");
    const std::string frameMessages = testing::internal::GetCapturedStderr();
    // A bad frame costs an object its frame but not its place, so index i still matches
    // damagedFrames[i] below.
    ASSERT_EQ(views.size(), static_cast<size_t>(kDamagedCount));
    for (int64_t i = 0; i < kDamagedCount; ++i)
    {
        const UIView& view = *views[static_cast<size_t>(i)];
        EXPECT_EQ(view.OriginInWindow().x, 0.0F) << damagedFrames[i];
        EXPECT_EQ(view.OriginInWindow().y, 0.0F) << damagedFrames[i];
        EXPECT_EQ(view.BoundsWidth(), 0.0F) << damagedFrames[i];
        EXPECT_EQ(view.BoundsHeight(), 0.0F) << damagedFrames[i];
        // The index is part of the message, so each of the objects must have been reported, not
        // just one of them.
        EXPECT_NE(frameMessages.find("object " + std::to_string(i) + " has an unreadable frame"), std::string::npos)
            << frameMessages;
    }

    // Starts with a PNG signature, so it is no property file. The length is given explicitly and
    // takes in the literal's closing zero byte as well.
    WriteText("Garbage.nib", std::string("\x89PNG\r\n\x1a\n garbage", 17));
    // A readable file with a count of 2^40, about a million million, and no objects. It has to be
    // refused by its count, as going through that many entries would not end in any useful time.
    WriteText("Huge.nib", EncodePropertyDictionary({{"objects", PropertyValue::Integer(1LL << 40)}}));
    // The three failures have different messages, for a file that is not there, one that cannot be
    // read, and one whose count is not accepted, yet all give an empty list.
    const struct
    {
        const char* name;
        const char* message;
    } cases[] = {
        {"Absent", "Could not load the interface file 'Absent'"},
        {"Garbage", "Could not read the interface file 'Garbage'"},
        {"Huge", "Interface file 'Huge' lists no objects"},
    };
    for (const auto& c : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(LoadInterfaceFileFromBundle(m_Folder, c.name).empty()) << c.name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos) << c.name;
    }
}
