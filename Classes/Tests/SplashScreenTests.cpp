// The splash screen as the application delegate shows it on its window: the
// launch picture this device would have chosen (a "png" resource of the
// bundle), the "LaunchScreen" interface file instead, the orientations its
// controller declares, its rotation, and the activity indicator on it.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/UI/OrientationTransforms.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/UIKit/DeviceFacts.h"
#include "Platform/UIKit/TestSupport/PngFiles.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// The bundle these cases write their pictures into, made once per process
// before anything reads the bundle folder (each case runs in a process of
// its own). In a run of the whole program an earlier suite may have read
// another folder: the cases then use that one while it exists, and skip
// otherwise.
const TestSupport::TempDirectory& SplashBundle()
{
    // The function-local static runs the lambda on the first call only, and later calls return the
    // same folder. The object is never deleted, so no case can find it destroyed while the process
    // runs.
    static const TestSupport::TempDirectory* s_Bundle = [] {
        auto* bundle = new TestSupport::TempDirectory("splash-bundle");
        // Has to be set before the first read of the bundle folder, since that read decides the
        // folder for the whole process.
        setenv("ORVEL_BUNDLE", bundle->Path().c_str(), 1);
        return bundle;
    }();
    return *s_Bundle;
}

// One simulated device. Configure() turns its three values into the main screen, the idiom and the
// system version flags.
struct Device
{
    // For example "640x1136@2" gives a screen of 320 by 568 points, the sizes the cases below
    // compare with.
    const char* screen; // pixels and scale, as "-screen" takes it
    bool pad;
    const char* systemVersion;
};

// Each case calls Configure() for a device, writes the bundle files it needs, then shows the
// splash on m_Window. The screen, device facts, bundle info, orientations and version flags are
// process-wide, so SetUp() saves or resets them and TearDown() puts them back for whichever case
// runs next in the process.
class SplashScreenIsolatedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before MainBundleFolder(), which would otherwise be read without the variable that
        // names the test's folder.
        SplashBundle();
        m_Folder = MainBundleFolder();
        struct stat info{};
        if (m_Folder.empty() || stat(m_Folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            GTEST_SKIP() << "the bundle folder read before this case is gone";
        // Set only past the skip above. GoogleTest runs TearDown() after a skipped SetUp() too,
        // and this flag keeps it from restoring values that were never saved.
        m_Ready = true;
        m_SavedInfo = MainBundleInfo();
        m_SavedIdiom = CurrentDeviceFacts().idiom;
        // Both orientations start at portrait (1), so a case that needs another one sets it
        // itself.
        SetStatusBarOrientation(1);
        SetDeviceOrientation(1);
    }
    void TearDown() override
    {
        // The indicator sits on the splash and the splash on the window, so they are taken down
        // from the inside out before the window is destroyed.
        HideActivityIndicator();
        HideSplashScreen();
        m_Window.reset();
        // A name can be listed twice, as when two devices in one case use the same picture. The
        // second removal then finds no file, and its result is ignored.
        for (const std::string& file : m_Files)
            std::remove(File(file).c_str());
        if (!m_Ready)
            return;
        MainBundleInfo() = m_SavedInfo;
        CurrentDeviceFacts().idiom = m_SavedIdiom;
        UIScreen::ResetScreens();
        SetWindowRootViewController(nullptr);
        SetStatusBarOrientation(1);
        SetDeviceOrientation(1);
        InitSystemVersionFlags(ShellSystemVersion());
    }

    // Can be called repeatedly within one case, once the splash of the previous device is hidden,
    // because it replaces the window that splash was on.
    void Configure(const Device& device, const std::vector<std::string>& orientations)
    {
        // The screen is configured first: the window below takes its size from the main screen's
        // bounds in points.
        ASSERT_TRUE(UIScreen::ConfigureMainScreen(device.screen)) << device.screen;
        CurrentDeviceFacts().idiom = device.pad ? kDeviceIdiomPad : kDeviceIdiomPhone;
        InitSystemVersionFlags(device.systemVersion);
        // Replaces only the orientation list; other entries a case has put in the bundle info,
        // such as the storyboard name, stay.
        MainBundleInfo()["UISupportedInterfaceOrientations"] = PropertyValue::StringList(orientations);
        const UIScreen* main = UIScreen::MainScreen();
        m_Window = std::make_unique<UIWindow>(0.0F, 0.0F, static_cast<float>(main->BoundsWidth()),
                                              static_cast<float>(main->BoundsHeight()));
        m_Window->MakeKeyAndVisible();
    }
    std::string File(const std::string& name) const { return m_Folder + "/" + name; }
    // A picture whose pixel width tells the files apart.
    void WritePicture(const std::string& name, uint32_t width)
    {
        // The height is the same for every file, so only the width identifies a picture.
        ASSERT_TRUE(uikit_test::WriteSolidPng(File(name + ".png"), width, 2));
        m_Files.push_back(name + ".png");
    }
    void WriteLaunchScreenFile()
    {
        std::string error;
        // The interface file is an encoded property dictionary holding one view. Its 10 by 10
        // frame differs from every screen used here, so a full-size view proves it was resized,
        // and its blue background proves that it came from this file.
        ASSERT_TRUE(WriteFileAtomically(File("LaunchScreen.nib"),
                                        EncodePropertyDictionary({
                                            {"objects", PropertyValue::Integer(1)},
                                            {"object.0.class", PropertyValue::String("UIView")},
                                            {"object.0.frame", PropertyValue::String("0 0 10 10")},
                                            {"object.0.backgroundColor", PropertyValue::String("0 0 1 1")},
                                        }),
                                        error));
        m_Files.push_back("LaunchScreen.nib");
    }
    // Returns 0 when there is no splash, no image view or no image. Written pictures are at least
    // 1 pixel wide, so 0 can't be mistaken for one of them.
    static uint32_t ShownPictureWidth()
    {
        const SplashScreen* splash = SplashScreen::Instance();
        if (splash == nullptr || splash->LaunchImageView() == nullptr || splash->LaunchImageView()->Image() == nullptr)
            return 0;
        return splash->LaunchImageView()->Image()->PixelWidth();
    }

    std::string m_Folder;
    bool m_Ready = false;
    std::unique_ptr<UIWindow> m_Window;
    std::vector<std::string> m_Files;
    PropertyDictionary m_SavedInfo;
    int m_SavedIdiom = kDeviceIdiomPhone;
};

const std::vector<std::string> kPortraitOnly = {"UIInterfaceOrientationPortrait"};
const std::vector<std::string> kEveryOrientation = {
    "UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown", "UIInterfaceOrientationLandscapeLeft",
    "UIInterfaceOrientationLandscapeRight"};
const std::vector<std::string> kLandscapeOnly = {"UIInterfaceOrientationLandscapeLeft",
                                                 "UIInterfaceOrientationLandscapeRight"};
} // namespace

// Each row is a device, a status bar orientation and a list of allowed orientations, with the one
// picture name that must result. The splash is shown and hidden within each row, so the rows also
// check that nothing of the previous splash is left behind.
TEST_F(SplashScreenIsolatedTest, ShowsTheLaunchPictureThePlatformWouldPick)
{
    const struct
    {
        Device device;
        // 1 is portrait and 3 a landscape. It matters where both are allowed: the 1536x2048 pad
        // with 3 takes the landscape picture. Where only landscape is allowed the list decides, as
        // in the 2048x1536 row, which has 1 here and still expects landscape.
        int32_t statusBar;
        std::vector<std::string> orientations;
        const char* picture;
    } cases[] = {
        {{"640x1136@2", false, "8.0"}, 1, kPortraitOnly, "LaunchImage-700-568h@2x"},
        {{"750x1334@2", false, "8.0"}, 1, kPortraitOnly, "LaunchImage-800-667h@2x"},
        {{"1242x2208@3", false, "8.0"}, 1, kEveryOrientation, "LaunchImage-800-Portrait-736h@3x"},
        {{"640x960@2", false, "8.0"}, 1, kPortraitOnly, "LaunchImage-700@2x"},
        {{"1536x2048@2", true, "8.0"}, 3, kEveryOrientation, "LaunchImage-700-Landscape@2x~ipad"},
        // A 667-point screen above scale 2 still looks for the @2x picture.
        {{"1125x2001@3", false, "8.0"}, 1, kPortraitOnly, "LaunchImage-800-667h@2x"},
        {{"320x480@1", false, "6.1"}, 1, kPortraitOnly, "LaunchImage"},
        {{"768x1024@1", true, "6.1"}, 1, kPortraitOnly, "LaunchImage-Portrait~ipad"},
        {{"2048x1536@3", true, "9.0"}, 1, kLandscapeOnly, "LaunchImage-700-Landscape@2x~ipad"},
        {{"1242x2208@3", false, "8.0"}, 3, kLandscapeOnly, "LaunchImage-800-Landscape-736h@3x"},
    };
    // Raised before each use, so the ten rows write widths 4 to 13. Two names occur twice:
    // "LaunchImage-800-667h@2x" is written 5 wide and later 9 wide, so showing a stale copy of the
    // first would fail the later row.
    uint32_t width = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.picture);
        Configure(c.device, c.orientations);
        WritePicture(c.picture, ++width);
        // A file whose name merely begins with the right one. Its width of 1 is used by no row, so
        // a loose name match would show up in the width check.
        WritePicture(std::string(c.picture) + "-decoy", 1);
        // Set before the splash is shown, because the picture is chosen during that call.
        SetStatusBarOrientation(c.statusBar);
        ShowSplashScreen(m_Window.get());

        SplashScreen* splash = SplashScreen::Instance();
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->LaunchImageName(), c.picture);
        EXPECT_EQ(ShownPictureWidth(), width);
        EXPECT_EQ(splash->LaunchScreenView(), nullptr);
        EXPECT_EQ(splash->Superview(), m_Window.get());
        // Subviews are ordered from back to front, so the last one is drawn on top.
        EXPECT_EQ(m_Window->Subviews().back(), splash) << "the splash is in front";
        EXPECT_EQ(WindowRootViewController(), SplashScreenController::Instance());
        EXPECT_EQ(splash->ContentScaleFactor(), static_cast<float>(UIScreen::MainScreen()->Scale()));
        // The picture fills the splash.
        EXPECT_EQ(splash->LaunchImageView()->BoundsWidth(), splash->BoundsWidth());
        EXPECT_EQ(splash->LaunchImageView()->BoundsHeight(), splash->BoundsHeight());
        HideSplashScreen();
        EXPECT_EQ(SplashScreen::Instance(), nullptr);
        EXPECT_EQ(SplashScreenController::Instance(), nullptr);
        EXPECT_EQ(WindowRootViewController(), nullptr) << "the window keeps no released controller";
        EXPECT_TRUE(m_Window->Subviews().empty());
    }
}

// With no picture file written, the splash and its image view are still created; only the image is
// null. Standard error is captured around the call to show that this case is silent.
TEST_F(SplashScreenIsolatedTest, AMissingPictureLeavesTheSplashEmptyAndSaysNothing)
{
    Configure({"640x1136@2", false, "8.0"}, kPortraitOnly);
    testing::internal::CaptureStderr();
    ShowSplashScreen(m_Window.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    ASSERT_NE(SplashScreen::Instance()->LaunchImageView(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->LaunchImageView()->Image(), nullptr);
    EXPECT_EQ(SplashScreenControllerOrientation(), 1);
}

TEST_F(SplashScreenIsolatedTest, AFixedPhoneSplashAllowingBothShowsPortraitOnly)
{
    const struct
    {
        std::vector<std::string> orientations;
        // A mask with bit 1 << orientation: portrait (1) is 2, upside down (2) is 4, and the two
        // landscapes (3 and 4) are 8 and 16. In the second row portrait and landscape left make 2
        // | 16, and the landscape bit is dropped to leave 2.
        int32_t supported;
    } cases[] = {
        {kEveryOrientation, 2 | 4},
        {{"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}, 2},
        {kPortraitOnly, 2},
        // Without a portrait orientation the landscape ones stay.
        {kLandscapeOnly, 8 | 16},
    };
    for (const auto& c : cases)
    {
        Configure({"640x1136@2", false, "8.0"}, c.orientations);
        SetStatusBarOrientation(1);
        ShowSplashScreen(m_Window.get());
        ASSERT_NE(SplashScreenController::Instance(), nullptr);
        EXPECT_FALSE(GetSplashScreenState().rotating);
        EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), c.supported);
        EXPECT_TRUE(SplashScreenController::Instance()->ShouldAutorotate());
        HideSplashScreen();
    }

    // The device turning to landscape leaves the portrait-only splash alone.
    Configure({"640x1136@2", false, "8.0"}, kEveryOrientation);
    ShowSplashScreen(m_Window.get());
    // Landscape is in the bundle's list, but the controller offers only 2 | 4, so the attempt must
    // change neither the orientation, the 320-point width nor the transform.
    SetDeviceOrientation(3);
    AttemptRotationToDeviceOrientation();
    EXPECT_EQ(SplashScreenControllerOrientation(), 1);
    EXPECT_EQ(SplashScreen::Instance()->BoundsWidth(), 320.0F);
    EXPECT_TRUE(SplashScreen::Instance()->Transform().IsIdentity());
}

TEST_F(SplashScreenIsolatedTest, ARotatingSplashSwapsItsPictureAndLetsTheOldOneGo)
{
    Configure({"1536x2048@2", true, "8.0"}, kEveryOrientation);
    WritePicture("LaunchImage-700-Portrait@2x~ipad", 5);
    WritePicture("LaunchImage-700-Landscape@2x~ipad", 7);
    ShowSplashScreen(m_Window.get());
    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(GetSplashScreenState().rotating);
    // 18 is 2 | 16, UIKit's flexible width and flexible height: the splash follows its parent's
    // size when the window turns.
    EXPECT_EQ(splash->AutoresizingMask(), 18);
    EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), 2 | 4 | 8 | 16);
    EXPECT_EQ(ShownPictureWidth(), 5u);
    const UIImageView* imageView = splash->LaunchImageView();
    // A weak pointer doesn't keep the image alive, so it expires as soon as the image view and
    // everything else have let go of the portrait picture.
    std::weak_ptr<UIImage> portrait = imageView->Image();

    SetDeviceOrientation(4);
    AttemptRotationToDeviceOrientation();
    EXPECT_EQ(SplashScreenControllerOrientation(), 4);
    EXPECT_EQ(splash->LaunchImageName(), "LaunchImage-700-Landscape@2x~ipad");
    EXPECT_EQ(ShownPictureWidth(), 7u);
    EXPECT_EQ(splash->LaunchImageView(), imageView) << "the same image view shows the new picture";
    EXPECT_TRUE(portrait.expired()) << "the earlier picture was released";
    // The screen is 768 by 1024 points, so the turned splash is 1024 wide and 768 high.
    EXPECT_EQ(splash->BoundsWidth(), 1024.0F);
    EXPECT_EQ(imageView->BoundsWidth(), 1024.0F) << "the picture follows the turned splash";
    EXPECT_EQ(imageView->BoundsHeight(), 768.0F);
}

TEST_F(SplashScreenIsolatedTest, TheIndicatorSitsInTheMiddleOnlyForAStyle)
{
    Configure({"640x1136@2", false, "8.0"}, kPortraitOnly);
    ShowSplashScreen(m_Window.get());
    // Negative styles create no indicator at all; 0 is the lowest style that does.
    ShowActivityIndicator(SplashScreen::Instance(), -1);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr) << "no style configured";
    ShowActivityIndicator(SplashScreen::Instance(), -7);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr) << "a negative style";

    ShowActivityIndicator(SplashScreen::Instance(), 0);
    ActivityIndicator* indicator = ActivityIndicator::Instance();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->Style(), 0);
    EXPECT_EQ(indicator->Superview(), SplashScreen::Instance());
    EXPECT_TRUE(indicator->IsAnimating());
    EXPECT_FALSE(indicator->IsHidden());
    // Half of the 320 by 568 point splash: 160 and 284.
    EXPECT_EQ(indicator->Center().x, 160.0F);
    EXPECT_EQ(indicator->Center().y, 284.0F);
    EXPECT_EQ(indicator->ContentScaleFactor(), 2.0F);

    // While an indicator exists, a further call keeps it and ignores the new style, so the style
    // below is still 0.
    ShowActivityIndicator(SplashScreen::Instance(), 2);
    EXPECT_EQ(ActivityIndicator::Instance(), indicator) << "one indicator at a time";
    EXPECT_EQ(indicator->Style(), 0);

    HideActivityIndicator();
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->Subviews().size(), 1u) << "only the picture is left";
    // Hiding again with no indicator present has to be harmless; TearDown() does the same after
    // every case.
    HideActivityIndicator();
}

// The launch storyboard's name is read once per process: these cases need
// it set before the first read.
TEST_F(SplashScreenIsolatedTest, ALandscapeOnlyLaunchScreenPhoneShowsTheFileInLandscape)
{
    // Has to come before the call in the next line, which fixes the name for the rest of the
    // process. If an earlier case got there first, the comparison fails and this case is skipped.
    MainBundleInfo()["UILaunchStoryboardName"] = PropertyValue::String("LaunchScreen");
    if (EngineGetLaunchStoryboardName() != std::optional<std::string>("LaunchScreen"))
        GTEST_SKIP() << "the launch storyboard's name was read before this case";
    Configure({"640x1136@2", false, "8.0"}, kLandscapeOnly);
    WriteLaunchScreenFile();
    // The matching picture is there as well, so the missing image view below shows that the file
    // was preferred, not that no picture could be found.
    WritePicture("LaunchImage-700-568h@2x", 4);
    ShowSplashScreen(m_Window.get());

    const SplashScreenState& state = GetSplashScreenState();
    EXPECT_TRUE(state.launchScreenFile);
    EXPECT_TRUE(state.forcedLandscape);
    EXPECT_FALSE(state.landscapeLeft) << "with landscape right allowed, left is dropped";
    // 8 is 1 << 3, landscape right alone; the bit for landscape left, 16, is gone although the
    // bundle lists both.
    EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), 8);
    EXPECT_EQ(EngineOrientationFromInterface(SplashScreenControllerOrientation()), 3);
    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NE(splash->LaunchScreenView(), nullptr);
    EXPECT_EQ(splash->LaunchImageView(), nullptr) << "the file replaces the picture";
    EXPECT_EQ(splash->LaunchScreenView()->BackgroundColor().blue, 1.0F);
    // The 320 by 568 point screen with its sides exchanged. The file's view is stretched from 10
    // by 10 to the same size.
    EXPECT_EQ(splash->BoundsWidth(), 568.0F);
    EXPECT_EQ(splash->BoundsHeight(), 320.0F);
    EXPECT_EQ(splash->LaunchScreenView()->BoundsWidth(), 568.0F);
    EXPECT_EQ(splash->LaunchScreenView()->BoundsHeight(), 320.0F);

    // A second update keeps the loaded file.
    UIView* file = splash->LaunchScreenView();
    // Passes portrait to a splash already laid out. The same view pointer afterwards means the
    // file wasn't loaded a second time.
    splash->UpdateOrientation(1);
    EXPECT_EQ(splash->LaunchScreenView(), file);

    // After a rotation the fixed splash turns back into landscape.
    splash->SetTransform(AffineTransform::Rotation(1.0F));
    SplashScreenController::Instance()->DidRotateFromInterfaceOrientation(1);
    const AffineTransform back = splash->Transform();
    EXPECT_NEAR(back.a, 1.0F, 1e-6F);
    EXPECT_NEAR(back.b, 0.0F, 1e-6F);
}

TEST_F(SplashScreenIsolatedTest, TheLaunchScreenFileNeedsAPhoneOnSystem8)
{
    MainBundleInfo()["UILaunchStoryboardName"] = PropertyValue::String("LaunchScreen");
    if (EngineGetLaunchStoryboardName() != std::optional<std::string>("LaunchScreen"))
        GTEST_SKIP() << "the launch storyboard's name was read before this case";
    // Written once for all rows, so where the file isn't shown, the system version or the idiom is
    // the reason, not a missing file.
    WriteLaunchScreenFile();
    const struct
    {
        Device device;
        bool file;
    } cases[] = {
        {{"640x1136@2", false, "8.0"}, true},
        {{"640x1136@2", false, "7.1"}, false},
        {{"1536x2048@2", true, "9.0"}, false},
    };
    for (const auto& c : cases)
    {
        Configure(c.device, kPortraitOnly);
        ShowSplashScreen(m_Window.get());
        EXPECT_EQ(GetSplashScreenState().launchScreenFile, c.file) << c.device.systemVersion;
        EXPECT_EQ(SplashScreen::Instance()->LaunchScreenView() != nullptr, c.file) << c.device.systemVersion;
        // Only portrait is allowed here; using the file doesn't by itself force landscape.
        EXPECT_FALSE(GetSplashScreenState().forcedLandscape);
        HideSplashScreen();
    }
}

TEST_F(SplashScreenIsolatedTest, AMissingLaunchScreenFileIsReportedAndShowsNothing)
{
    MainBundleInfo()["UILaunchStoryboardName"] = PropertyValue::String("LaunchScreen");
    if (EngineGetLaunchStoryboardName() != std::optional<std::string>("LaunchScreen"))
        GTEST_SKIP() << "the launch storyboard's name was read before this case";
    Configure({"640x1136@2", false, "8.0"}, kPortraitOnly);
    testing::internal::CaptureStderr();
    ShowSplashScreen(m_Window.get());
    // The message has to name the file in single quotes, unlike a missing launch picture, which is
    // not reported.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("'LaunchScreen'"), std::string::npos);
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->LaunchScreenView(), nullptr);
    // There is no fallback to a launch picture: once the file is chosen no image view is made,
    // whereas a missing picture leaves an image view without an image.
    EXPECT_EQ(SplashScreen::Instance()->LaunchImageView(), nullptr);
}

TEST_F(SplashScreenIsolatedTest, OtherStoryboardNamesUseLaunchPictures)
{
    // Differs from the accepted name only in the case of one letter, so the comparison has to be
    // case-sensitive. The correctly named file is written below and must still be ignored.
    MainBundleInfo()["UILaunchStoryboardName"] = PropertyValue::String("Launchscreen");
    if (EngineGetLaunchStoryboardName() != std::optional<std::string>("Launchscreen"))
        GTEST_SKIP() << "the launch storyboard's name was read before this case";
    WriteLaunchScreenFile();
    Configure({"640x1136@2", false, "8.0"}, kLandscapeOnly);
    WritePicture("LaunchImage-700-568h@2x", 6);
    ShowSplashScreen(m_Window.get());
    EXPECT_FALSE(GetSplashScreenState().launchScreenFile);
    EXPECT_EQ(SplashScreen::Instance()->LaunchScreenView(), nullptr);
    EXPECT_EQ(ShownPictureWidth(), 6u);
}

// Systems before 6.0 ask the splash's controller orientation by orientation.
TEST_F(SplashScreenIsolatedTest, BeforeSystem6TheControllerAnswersPerOrientation)
{
    // The methods are added at the first showing in the process.
    if (SplashScreenControllerClass().HasOwnMethod(ControllerSelector::kPrefersStatusBarHidden))
        GTEST_SKIP() << "the splash was shown before in this process, on a later system";
    Configure({"640x960@2", false, "5.1"}, {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown"});
    ShowSplashScreen(m_Window.get());
    const SplashScreenController* controller = SplashScreenController::Instance();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(SplashScreenControllerClass().HasOwnMethod(ControllerSelector::kShouldAutorotateToInterfaceOrientation));
    // Indexed by orientation from 0 to 5. Only 1 and 2, the portraits listed in the bundle, are
    // true; the values 0 and 5, outside the four interface orientations, must be refused too.
    const bool expected[] = {false, true, true, false, false, false};
    for (int32_t orientation = 0; orientation <= 5; ++orientation)
        EXPECT_EQ(controller->ShouldAutorotateToInterfaceOrientation(orientation), expected[orientation]) << orientation;
    EXPECT_TRUE(SplashScreenControllerClass().HasOwnMethod(ControllerSelector::kPrefersStatusBarHidden));
    EXPECT_TRUE(controller->PrefersStatusBarHidden()) << "without \"UIStatusBarHidden\" the bar is hidden";
}
