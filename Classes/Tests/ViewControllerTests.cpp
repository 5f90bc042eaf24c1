// The root view controllers as the platform asks them: the answers each
// class gives (its own, added at run time, or inherited), the engine's
// orientation request behind the default controller's answers, the
// status bar from the information dictionary, the rotation to the device
// orientation, and the transforms that turn a view into an orientation.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/OrvelAppController.h"
#include "Classes/UI/OrientationTransforms.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/UI/OrvelViewController.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Platform/UIKit/UIView.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
// The controllers' answers depend on process-wide state: the version flags, the screen manager,
// the device and status bar orientations, and methods added to shared class objects. SetUp puts
// these in a known state with everything portrait, and TearDown undoes what could reach another
// test.
class ViewControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The version comes before the default methods are added, since it decides which of them a
        // class gets. At 9.0 the per-orientation question is left out.
        InitSystemVersionFlags("9.0");
        CreateScreenManager();
        SetDeviceOrientation(1);
        SetStatusBarOrientation(1);
        // The class object is shared by all tests, so from the second test on its methods are
        // already there and the repeated additions are refused without effect.
        AddDefaultControllerMethods(OrvelDefaultViewControllerClass());
        // From here a change of the engine's autorotation mask also asks the shell to rotate.
        ConnectEngineRotationRequests(true);
    }
    void TearDown() override
    {
        // Cut first, so nothing done during teardown can start a rotation.
        ConnectEngineRotationRequests(false);
        // A test's controller is a local that went with the test body, so the window's pointer to
        // it is cleared before anything can follow it.
        SetWindowRootViewController(nullptr);
        GetIOSScreenState().requestedOrientation = kScreenOrientationUnknown;
        DestroyScreenManager();
        InitSystemVersionFlags(ShellSystemVersion());
    }
    // The engine's request and its autorotation mask (bits 1, 2, 4, 8).
    static void Engine(int32_t request, int autorotationBits)
    {
        // EnableAutorotation changes only the bits it is given, so all four are switched off
        // before the wanted ones are switched on. Otherwise bits from an earlier call would
        // remain.
        ScreenManager::Get()->EnableAutorotation(15, false);
        ScreenManager::Get()->EnableAutorotation(autorotationBits, true);
        GetIOSScreenState().requestedOrientation = request;
    }
};

// Compares with a tolerance, because the sine and cosine of a float pi are not exactly 0 and -1.
void ExpectTransform(const AffineTransform& actual, const AffineTransform& expected)
{
    EXPECT_NEAR(actual.a, expected.a, 1e-6F);
    EXPECT_NEAR(actual.b, expected.b, 1e-6F);
    EXPECT_NEAR(actual.c, expected.c, 1e-6F);
    EXPECT_NEAR(actual.d, expected.d, 1e-6F);
    EXPECT_NEAR(actual.tx, expected.tx, 1e-6F);
    EXPECT_NEAR(actual.ty, expected.ty, 1e-6F);
}
} // namespace

TEST_F(ViewControllerTest, TheDefaultControllerFollowsTheEngineRequest)
{
    struct Case
    {
        int32_t request;
        int autorotationBits;
        // The platform mask has bit 1 << orientation: 2 portrait, 4 upside down, 8 landscape left,
        // 16 landscape right. The engine's bits sit one place lower, so 1 | 8 = 9 becomes 18 = 2 |
        // 16, and 15 becomes 30. Requests 1 to 4 ignore the autorotation bits.
        int32_t mask;
    };
    const Case cases[] = {
        {5, 0, 0},                    // automatic rotation with nothing enabled
        {5, 1 | 8, 2 | 16},           // portrait and landscape right
        {5, 15, 30},
        {1, 15, 2}, {2, 0, 4}, {3, 0, 8}, {4, 15, 16},
        {0, 15, 2}, {6, 15, 2}, {-1, 0, 2}, // outside 1-5: portrait
    };
    // One controller serves all cases, which works only because it reads the engine's state at
    // each question and keeps no answer.
    const auto controller = MakeViewController(OrvelDefaultViewControllerClass());
    for (const Case& c : cases)
    {
        Engine(c.request, c.autorotationBits);
        EXPECT_EQ(controller->SupportedInterfaceOrientations(), c.mask) << "request " << c.request;
        // True even where the mask is 0: the mask alone limits where the view may turn.
        EXPECT_TRUE(controller->ShouldAutorotate());
    }
}

TEST_F(ViewControllerTest, FixedControllersAllowOneOrientationWhateverTheEngineAsks)
{
    // With everything enabled the default controller would answer 30, so a single bit below can
    // only come from the fixed class itself.
    Engine(5, 15);
    const int32_t masks[] = {2, 4, 8, 16};
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
    {
        const auto controller = MakeViewController(*FixedOrientationControllerClass(orientation));
        EXPECT_EQ(controller->SupportedInterfaceOrientations(), masks[orientation - 1]);
        // The default methods are added where a class has none of its own.
        AddDefaultControllerMethods(*FixedOrientationControllerClass(orientation));
        EXPECT_EQ(controller->SupportedInterfaceOrientations(), masks[orientation - 1]);
        EXPECT_TRUE(controller->Class().IsKindOf(OrvelViewControllerBaseClass()));
        // The fixed classes stand beside the default class under the common base, so methods added
        // to the default class are not inherited by them.
        EXPECT_FALSE(controller->Class().IsKindOf(OrvelDefaultViewControllerClass()));
    }
    // The lookup gives null outside 1 to 4, so a caller must check the id or the pointer before
    // using the class.
    EXPECT_EQ(FixedOrientationControllerClass(0), nullptr);
    EXPECT_EQ(FixedOrientationControllerClass(5), nullptr);
}

TEST_F(ViewControllerTest, MethodsAreAddedOnlyWhereTheClassHasNone)
{
    // Local classes keep the additions away from the shared ones. Each holds a pointer to its
    // superclass, so the base is declared first and outlives the derived class.
    ViewControllerClass base("Base", &UIViewControllerClass());
    ViewControllerClass derived("Derived", &base);
    // Made before any method is added. The later answers change all the same, so a method is
    // looked up through the class chain at each call.
    const auto controller = MakeViewController(derived);
    // Inherited from the platform's class.
    EXPECT_EQ(controller->SupportedInterfaceOrientations(), 30);
    EXPECT_FALSE(controller->PrefersStatusBarHidden());

    const ControllerMethod onlyLandscapeLeft = [](const OrvelViewControllerBase&, int32_t) { return 8; };
    EXPECT_TRUE(base.AddMethod(ControllerSelector::kSupportedInterfaceOrientations, onlyLandscapeLeft));
    EXPECT_EQ(controller->SupportedInterfaceOrientations(), 8) << "the superclass's own method is inherited";
    // An inherited method does not stop an addition; an own one does.
    EXPECT_TRUE(derived.AddMethod(ControllerSelector::kSupportedInterfaceOrientations, DefaultSupportedOrientations));
    // The refused addition leaves the earlier method in place: the answer below is 16, from the
    // engine's request 4, and not 8.
    EXPECT_FALSE(derived.AddMethod(ControllerSelector::kSupportedInterfaceOrientations, onlyLandscapeLeft));
    Engine(4, 0);
    EXPECT_EQ(controller->SupportedInterfaceOrientations(), 16);
}

TEST_F(ViewControllerTest, ThePerOrientationQuestionIsAddedOnlyBeforeSystem60)
{
    for (const char* version : {"5.1", "6.0"})
    {
        InitSystemVersionFlags(version);
        // A new class for each version, since an added method stays with its class and the 5.1
        // pass would otherwise spoil the 6.0 pass.
        ViewControllerClass controllerClass(std::string("Default") + version, &OrvelViewControllerBaseClass());
        AddDefaultControllerMethods(controllerClass);
        const auto controller = MakeViewController(controllerClass);
        // This mask makes the two possible sources give opposite answers: the engine's allows 3
        // and refuses 1, while the platform's own allows 1 and refuses 3.
        Engine(5, 4); // landscape left only
        const bool before60 = std::string(version) == "5.1";
        EXPECT_EQ(controllerClass.HasOwnMethod(ControllerSelector::kShouldAutorotateToInterfaceOrientation), before60);
        // The platform's own answer (portrait only) holds where none was added.
        EXPECT_EQ(controller->ShouldAutorotateToInterfaceOrientation(3), before60) << version;
        EXPECT_EQ(controller->ShouldAutorotateToInterfaceOrientation(1), !before60) << version;
    }
    // The function is called directly here, so it answers even for a class that never had it
    // added. 9 is treated as 1, and the mask still holds landscape left only.
    EXPECT_EQ(DefaultShouldAutorotateToOrientation(*MakeViewController(UIViewControllerClass()), 9), 0)
        << "an unknown orientation reads as portrait, which is not enabled";
    Engine(2, 0);
    EXPECT_EQ(DefaultShouldAutorotateToOrientation(*MakeViewController(UIViewControllerClass()), 2), 1);
}

TEST_F(ViewControllerTest, TheStatusBarFollowsTheInformationDictionary)
{
    struct Case
    {
        PropertyDictionary info;
        bool hidden;
        int32_t style;
    };
    // A flag may be stored as a boolean or as text. This value is the boolean form of no, and
    // yesText below is the text form of yes.
    PropertyValue no;
    no.kind = PropertyValue::kBool;
    no.integer = 0;
    PropertyValue yesText;
    yesText.text = "YES";
    const auto text = [](const char* value) {
        PropertyValue v;
        v.text = value;
        return v;
    };
    // Without a hidden key the bar is hidden, even when a style is given. Both black styles give
    // 1; the light content style gives 0, like no style at all.
    const Case cases[] = {
        {{}, true, 0},
        {{{"UIStatusBarHidden", no}}, false, 0},
        {{{"UIStatusBarHidden", yesText}}, true, 0},
        {{{"UIStatusBarStyle", text("UIStatusBarStyleBlackOpaque")}}, true, 1},
        {{{"UIStatusBarStyle", text("UIStatusBarStyleBlackTranslucent")}}, true, 1},
        {{{"UIStatusBarStyle", text("UIStatusBarStyleLightContent")}}, true, 0},
    };
    for (const Case& c : cases)
    {
        // Takes the dictionary as an argument, so these cases do not depend on the answers the
        // controllers keep for the process.
        const StatusBarSettings settings = StatusBarSettingsFromInfo(c.info);
        EXPECT_EQ(settings.hidden, c.hidden);
        EXPECT_EQ(settings.style, c.style);
    }
}

TEST_F(ViewControllerTest, TheStatusBarAnswersAreReadOncePerProcess)
{
    // A dictionary that names no status bar: hidden, default style.
    MainBundleInfo().erase("UIStatusBarHidden");
    MainBundleInfo().erase("UIStatusBarStyle");
    const auto controller = MakeViewController(OrvelDefaultViewControllerClass());
    EXPECT_TRUE(controller->PrefersStatusBarHidden());
    EXPECT_EQ(controller->PreferredStatusBarStyle(), 0);
    PropertyValue no;
    no.kind = PropertyValue::kBool;
    no.integer = 0;
    // Read afresh, these entries would give a visible bar and style 1. The unchanged answers below
    // show that the dictionary is not read again.
    MainBundleInfo()["UIStatusBarHidden"] = no;
    MainBundleInfo()["UIStatusBarStyle"].text = "UIStatusBarStyleBlackOpaque";
    EXPECT_TRUE(controller->PrefersStatusBarHidden());
    EXPECT_EQ(controller->PreferredStatusBarStyle(), 0);
    // Every controller of the shell gets them through its base class.
    EXPECT_TRUE(MakeViewController(OrvelLandscapeRightOnlyViewControllerClass())->PrefersStatusBarHidden());
    // The dictionary belongs to the whole process, so the keys are taken out again for later
    // tests.
    MainBundleInfo().erase("UIStatusBarHidden");
    MainBundleInfo().erase("UIStatusBarStyle");
}

TEST_F(ViewControllerTest, TheWindowRootTurnsToTheDeviceWhenItMay)
{
    Engine(5, 1 | 4); // portrait and landscape left
    auto controller = MakeViewController(OrvelDefaultViewControllerClass());
    // The controller takes the status bar's orientation, here 1, before it becomes the window's
    // root, so the turns below start from portrait.
    controller->AdoptInterfaceOrientation(StatusBarOrientation());
    // The window gets a plain pointer, so the controller has to live as long as it is the root.
    SetWindowRootViewController(controller.get());
    ASSERT_EQ(AutorotatingControllerOrientation(), 1);

    // Orientation 4 needs engine bit 8, which 1 | 4 lacks, so the attempt changes nothing.
    // Orientation 3 needs bit 4 and is taken below.
    SetDeviceOrientation(4); // not enabled
    AttemptRotationToDeviceOrientation();
    EXPECT_EQ(AutorotatingControllerOrientation(), 1);
    SetDeviceOrientation(3);
    AttemptRotationToDeviceOrientation();
    EXPECT_EQ(AutorotatingControllerOrientation(), 3);
    // The turn moves the status bar along with the controller.
    EXPECT_EQ(StatusBarOrientation(), 3);
    EXPECT_TRUE(AreViewAnimationsEnabled());

    // The engine's mask change asks the shell again through the engine's call.
    SetDeviceOrientation(4);
    // Adding bit 8 to 1 | 4 gives 13, which now allows orientation 4. The turn happens inside this
    // call, through the connection made in SetUp, without an explicit attempt.
    ScreenManager::Get()->EnableAutorotation(8, true);
    EXPECT_EQ(AutorotatingControllerOrientation(), 4);
}

TEST_F(ViewControllerTest, ANewControllerIsLaidOutInAnOrientationItAllows)
{
    // Automatic rotation with no bits gives the mask 0. No orientation is better than another
    // then, so the one passed in is kept.
    Engine(5, 0);
    auto nothingAllowed = MakeViewController(OrvelDefaultViewControllerClass());
    nothingAllowed->AdoptInterfaceOrientation(3);
    EXPECT_EQ(nothingAllowed->InterfaceOrientation(), 3);
    auto landscapeRight = MakeViewController(OrvelLandscapeRightOnlyViewControllerClass());
    // Portrait is not in this class's mask of 16, so the single allowed orientation, 4, is used
    // instead.
    landscapeRight->AdoptInterfaceOrientation(1);
    EXPECT_EQ(landscapeRight->InterfaceOrientation(), 4);
    Engine(5, 2 | 8);
    auto upsideDownOrRight = MakeViewController(OrvelDefaultViewControllerClass());
    // The mask is 4 | 16 and lacks portrait. Of the two allowed orientations the lower id, 2, is
    // chosen.
    upsideDownOrRight->AdoptInterfaceOrientation(1);
    EXPECT_EQ(upsideDownOrRight->InterfaceOrientation(), 2);
}

TEST(OrientationConversionTest, IdsOutsideOneToFourReadAsPortrait)
{
    for (int32_t value : {-1, 0, 1, 2, 3, 4, 5, 99})
    {
        const bool valid = value >= 1 && value <= 4;
        // Starts at a value no conversion gives, so a bit left unwritten would be noticed.
        int32_t bit = -1;
        EXPECT_EQ(EngineOrientationFromInterface(value, &bit), valid ? value : 1);
        // The engine's bit is one place below the platform's: orientation 4 is bit 8 here and 16
        // in the mask two lines down.
        EXPECT_EQ(bit, valid ? 1 << (value - 1) : 1);
        EXPECT_EQ(InterfaceOrientationFromEngine(value), valid ? value : 1);
        // Unlike the id conversions, the mask does not fall back to portrait: an unknown
        // orientation allows nothing.
        EXPECT_EQ(InterfaceOrientationMask(value), valid ? 1 << value : 0);
    }
}

TEST(OrientationConversionTest, TransformsRotateAPortraitViewIntoTheOrientation)
{
    constexpr float kPi = 3.14159265358979323846F;
    ExpectTransform(TransformForOrientation(1), AffineTransform::Identity());
    ExpectTransform(TransformForOrientation(2), AffineTransform::Rotation(kPi));
    // The fields are a, b, c, d, tx, ty. {0, 1, -1, 0} is a rotation by +90 degrees, and the one
    // for orientation 4 is the rotation by -90 degrees.
    ExpectTransform(TransformForOrientation(3), AffineTransform{0, 1, -1, 0, 0, 0});
    ExpectTransform(TransformForOrientation(4), AffineTransform{0, -1, 1, 0, 0, 0});
    ExpectTransform(TransformForOrientation(7), AffineTransform::Identity());
    // From +90 to -90 degrees is a half turn. Its sign does not matter, as a half turn either way
    // gives the same matrix within the tolerance.
    ExpectTransform(TransformBetweenOrientations(3, 4), AffineTransform::Rotation(kPi));
    ExpectTransform(TransformBetweenOrientations(2, 1), AffineTransform::Rotation(-kPi));
    // For all sixteen pairs, going to the first orientation and then on to the second must equal
    // going straight to the second. This ties the two functions together, including the pairs with
    // equal ends.
    for (int32_t from = 1; from <= 4; ++from)
        for (int32_t to = 1; to <= 4; ++to)
            ExpectTransform(ConcatTransforms(TransformForOrientation(from), TransformBetweenOrientations(from, to)),
                            TransformForOrientation(to));
}

TEST_F(ViewControllerTest, ApplyingTheControllersOwnOrientationKeepsTheView)
{
    auto controller = MakeViewController(OrvelDefaultViewControllerClass());
    // On this system version the transform is measured from the controller's own orientation, so a
    // view going to orientation 3 in a controller already at 3 needs none.
    controller->SetInterfaceOrientation(3);
    UIView view(0, 0, 320, 480);
    ApplyOrientationTransform(controller.get(), &view, 3);
    EXPECT_TRUE(view.Transform().IsIdentity());
    EXPECT_EQ(view.BoundsWidth(), 320);
    EXPECT_EQ(view.BoundsHeight(), 480);

    // A quarter turn swaps the bounds; turning back restores them.
    controller->SetInterfaceOrientation(1);
    // From 1 to 4 is a quarter turn, so 320 x 480 becomes 480 x 320. The tolerance on the sizes
    // allows for float rounding in the rotated rectangle.
    ApplyOrientationTransform(controller.get(), &view, 4);
    ExpectTransform(view.Transform(), TransformForOrientation(4));
    EXPECT_NEAR(view.BoundsWidth(), 480, 1e-3);
    EXPECT_NEAR(view.BoundsHeight(), 320, 1e-3);
    // The identity comes back because the transform is set anew from the two orientations. Added
    // to the one before, it would stay a quarter turn.
    ApplyOrientationTransform(controller.get(), &view, 1);
    EXPECT_TRUE(view.Transform().IsIdentity());
    EXPECT_NEAR(view.BoundsWidth(), 320, 1e-3);
    EXPECT_NEAR(view.BoundsHeight(), 480, 1e-3);
    // A null view must be accepted; the test passes here by getting through the call.
    ApplyOrientationTransform(controller.get(), nullptr, 2);
}

TEST_F(ViewControllerTest, BeforeSystem80TheTransformIsFromPortrait)
{
    // Replaces the fixture's 9.0 for this test; TearDown puts the shell's own version back.
    InitSystemVersionFlags("7.1");
    auto controller = MakeViewController(OrvelDefaultViewControllerClass());
    controller->SetInterfaceOrientation(3);
    UIView view(0, 0, 320, 480);
    // The same call gave the identity under 9.0. Measured from portrait instead, it gives the full
    // quarter turn for orientation 3 and swaps the bounds.
    ApplyOrientationTransform(controller.get(), &view, 3);
    ExpectTransform(view.Transform(), TransformForOrientation(3));
    EXPECT_NEAR(view.BoundsWidth(), 480, 1e-3);
}

TEST(MainViewRotationTest, BeforeGraphicsAreReadyARotationOnlyClearsTheRebuild)
{
    // The observers write into this vector by reference, so they are removed at the end, before it
    // goes out of scope.
    std::vector<std::string> posted;
    std::vector<int64_t> observers;
    for (const char* name : {kOrvelViewWillRotate, kOrvelViewDidRotate})
        observers.push_back(NotificationCenter::Default().AddObserver(
            name, [&posted](const PostedNotification& notification) { posted.push_back(notification.name); }));
    // The last argument is the scale: 320 x 480 points at 2.0 are 640 x 960 pixels.
    OrvelView view(0, 0, 320, 480, 2.0F);
    view.LayoutSubviews();
    EXPECT_FALSE(view.NeedsRecreate()) << "a layout at the same size";
    // Posts the first notification and sets the content orientation. The size is unchanged until
    // the root view is laid out below.
    view.WillRotateTo(4);
    EXPECT_EQ(view.ContentOrientation(), 4);
    LayOutRootViewForRotation(&view, 1, 4);
    // The layout finds 480 x 320 instead of the size it knew, and that is what asks for the
    // rebuild.
    view.LayoutSubviews();
    EXPECT_TRUE(view.NeedsRecreate());
    // The request is cleared and the second notification posted, though no graphics exist yet to
    // rebuild.
    view.DidRotate();
    EXPECT_FALSE(view.NeedsRecreate());
    EXPECT_EQ(posted, (std::vector<std::string>{kOrvelViewWillRotate, kOrvelViewDidRotate}));
    uint32_t width = 0, height = 0;
    EngineGetSurfaceSize(&width, &height);
    // The turned size times the scale: 480 * 2 = 960 and 320 * 2 = 640. The engine learns the new
    // size even before graphics are ready.
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 640u);
    for (const int64_t token : observers)
        NotificationCenter::Default().RemoveObserver(token);
}

namespace
{
// An application delegate that builds its own views: a smaller main view,
// and a container as root view around it.
class CustomViewsController : public OrvelAppController
{
public:
    bool leaveRootViewUnset = false;
    bool leaveControllerUnset = false;
    // A member of the delegate, passed on as a plain pointer, so releasing the hierarchy forgets
    // it without destroying it.
    UIView container{0.0F, 0.0F, 320.0F, 480.0F};

protected:
    // A size unlike the screen's, so a test can tell that this view was used and not the stock
    // one.
    std::unique_ptr<OrvelView> InitOrvelViewImpl() override { return std::make_unique<OrvelView>(0.0F, 0.0F, 200.0F, 100.0F, 1.0F); }
    void CreateViewHierarchyImpl() override
    {
        if (!leaveRootViewUnset)
            SetRootView(&container);
        if (!leaveControllerUnset)
            SetRootViewController(CreateAutorotatingOrvelViewController());
    }
};
} // namespace

TEST_F(ViewControllerTest, ApplicationsMayBuildTheirOwnMainViewAndHierarchy)
{
    Engine(5, 15);
    CustomViewsController controller;
    // The main view is made before the hierarchy, as in each test here.
    OrvelView* view = controller.InitOrvelView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->BoundsWidth(), 200.0F);
    controller.CreateViewHierarchy();
    EXPECT_EQ(controller.RootView(), &controller.container);
    ASSERT_NE(controller.RootViewController(), nullptr);
    // The override never connects the two; CreateViewHierarchy gives the root view to the
    // controller after the override has assigned both.
    EXPECT_EQ(controller.RootViewController()->View(), &controller.container) << "the root controller shows the root view";
    EXPECT_EQ(controller.RootViewController()->Class().Name(), OrvelDefaultViewControllerClass().Name());
    controller.ReleaseViewHierarchy();
    EXPECT_EQ(controller.RootView(), nullptr);

    // The stock delegate's hierarchy: the main view is the root view.
    OrvelAppController stock;
    stock.InitOrvelView();
    stock.CreateViewHierarchy();
    EXPECT_EQ(stock.RootView(), stock.MainView());
    stock.ReleaseViewHierarchy();
}

TEST_F(ViewControllerTest, AnIndicatorStyleNoInt32HoldsShowsNoIndicatorAndIsReported)
{
    Engine(5, 15);
    // Their low 32 bits alone would name the styles 0 and 2.
    const PropertyValue unheld[] = {PropertyValue::Integer(int64_t{1} << 32), PropertyValue::String("4294967298"),
                                    PropertyValue::String("99999999999999999999"), PropertyValue::Double(1e20),
                                    PropertyValue::Double(std::nan("")), PropertyValue::Float(-INFINITY)};
    for (const PropertyValue& style : unheld)
    {
        // Set before the hierarchy is created, since that step reads the style and shows the
        // indicator.
        MainBundleInfo()["Orvel_LoadingActivityIndicatorStyle"] = style;
        OrvelAppController controller;
        controller.InitOrvelView();
        // Starts after the main view is made, so the single report counted below comes from
        // CreateViewHierarchy.
        const TestSupport::LogCapture log;
        controller.CreateViewHierarchy();
        EXPECT_EQ(ActivityIndicator::Instance(), nullptr) << style.text << style.integer << " " << style.number;
        EXPECT_EQ(log.CountContaining("is no activity indicator style"), 1u) << style.text << style.number;
        controller.ReleaseViewHierarchy();
    }
    // A style an int32 holds still shows.
    MainBundleInfo()["Orvel_LoadingActivityIndicatorStyle"] = PropertyValue::Double(1.0);
    OrvelAppController controller;
    controller.InitOrvelView();
    controller.CreateViewHierarchy();
    ASSERT_NE(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance()->Style(), 1);
    controller.ReleaseViewHierarchy();
    // Removed so that a later test's hierarchy does not find this style.
    MainBundleInfo().erase("Orvel_LoadingActivityIndicatorStyle");
}

TEST_F(ViewControllerTest, AHierarchyWithoutRootViewOrRootControllerIsAnAssertionFailure)
{
    // The block runs in a child process that is expected to die, so the parent's state stays as it
    // was and the block must build its own controller. The text is matched against what the child
    // writes to its error output.
    EXPECT_DEATH(
        {
            CustomViewsController controller;
            controller.leaveRootViewUnset = true;
            controller.InitOrvelView();
            controller.CreateViewHierarchy();
        },
        "createViewHierarchyImpl must assign _rootView");
    // The root view is assigned this time, so the missing controller is the only thing that can
    // stop the child.
    EXPECT_DEATH(
        {
            CustomViewsController controller;
            controller.leaveControllerUnset = true;
            controller.InitOrvelView();
            controller.CreateViewHierarchy();
        },
        "createViewHierarchyImpl must assign _rootController");
}
