// Controllers presenting others with the appearance calls in the platform's
// order, and the web view's loads as its delegate hears them.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWebView.h"

namespace
{
// Checks the order in which controllers hear the appearance calls while one presents or dismisses
// another, which presentations are refused, and what is left when a controller dies on the way.
// The recording controllers write into this one list, so the calls of several controllers form a
// single sequence that a test compares as a whole. Since the list outlives each test, a test that
// reads it clears it first, and again after its setup. The last tests drive a web view and a
// button by hand and look at what their delegate or action hears.
std::vector<std::string> s_Calls;

// Puts its name before each call, as in "root willAppear", so that entries of different
// controllers can be told apart in the shared list. The animated flag is not recorded.
class RecordingController : public UIViewController
{
public:
    explicit RecordingController(std::string name) : m_Name(std::move(name)) {}
    void ViewWillAppear(bool) override { s_Calls.push_back(m_Name + " willAppear"); }
    void ViewDidAppear(bool) override { s_Calls.push_back(m_Name + " didAppear"); }
    void ViewWillDisappear(bool) override { s_Calls.push_back(m_Name + " willDisappear"); }
    void ViewDidDisappear(bool) override { s_Calls.push_back(m_Name + " didDisappear"); }

private:
    std::string m_Name;
};

// Keeps its own list rather than the shared one, so it starts empty with each delegate.
class RecordingWebDelegate : public UIWebViewDelegate
{
public:
    void WebViewDidStartLoad(UIWebView*) override { calls.push_back("start"); }
    void WebViewDidFinishLoad(UIWebView*) override { calls.push_back("finish"); }
    void WebViewDidFailLoad(UIWebView*, const PlatformError& error) override
    {
        // A failure without a description is recorded as "fail ?" instead of reading an empty
        // optional.
        calls.push_back("fail " + error.localizedDescription.value_or("?"));
    }
    std::vector<std::string> calls;
};
} // namespace

TEST(ViewControllerPresentation, ThePresenterDisappearsAndAppearsAgainInOrder)
{
    s_Calls.clear();
    RecordingController root("root");
    RecordingController ad("ad");
    ASSERT_TRUE(root.PresentViewController(&ad, true));
    EXPECT_EQ(root.PresentedViewController(), &ad);
    EXPECT_EQ(ad.PresentingViewController(), &root);
    // The presenter's two calls enclose those of the presented controller: it hears that it will
    // go first, and that it has gone last.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"root willDisappear", "ad willAppear", "ad didAppear", "root didDisappear"}));

    s_Calls.clear();
    root.DismissPresentedViewController(true);
    // Dismissal is not nested like presentation: both "will" calls come before both "did" calls,
    // and the leaving controller is first in each pair.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"ad willDisappear", "root willAppear", "ad didDisappear", "root didAppear"}));
    EXPECT_EQ(root.PresentedViewController(), nullptr);
    EXPECT_EQ(ad.PresentingViewController(), nullptr);

    s_Calls.clear();
    root.DismissPresentedViewController(true);
    EXPECT_TRUE(s_Calls.empty()) << "nothing to dismiss";
}

TEST(ViewControllerPresentation, RefusedPresentationsChangeNothing)
{
    RecordingController root("root");
    RecordingController first("first");
    RecordingController second("second");
    RecordingController other("other");
    ASSERT_TRUE(root.PresentViewController(&first, false));
    // Cleared after the one valid presentation, so anything found later was caused by a refused
    // one.
    s_Calls.clear();
    EXPECT_FALSE(root.PresentViewController(&second, false)) << "one presented at a time";
    EXPECT_FALSE(other.PresentViewController(&first, false)) << "already presented elsewhere";
    // A controller cannot present itself, nor a null one.
    EXPECT_FALSE(other.PresentViewController(&other, false));
    EXPECT_FALSE(other.PresentViewController(nullptr, false));
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(root.PresentedViewController(), &first);
}

// A controller that presents one is on screen below it: presenting it again
// would close the chain into a ring, whose dismissal would never end.
TEST(ViewControllerPresentation, AControllerThatPresentsAnotherCannotBePresented)
{
    RecordingController root("root");
    RecordingController middle("middle");
    RecordingController top("top");
    RecordingController other("other");
    ASSERT_TRUE(root.PresentViewController(&middle, false));
    ASSERT_TRUE(middle.PresentViewController(&top, false));
    s_Calls.clear();
    // Each case tries to present a controller that already presents another. In the last one root
    // has no presenter and other presents nothing, so the refusal can only come from root's own
    // presented controller.
    const struct
    {
        const char* what;
        RecordingController* presenter;
        RecordingController* presented;
    } kCases[] = {
        {"the one presenting it", &top, &middle},
        {"the chain's root", &top, &root},
        {"its own presenter, directly", &middle, &root},
        {"a presenting controller, from outside", &other, &middle},
        {"the chain's root, from outside", &other, &root},
    };
    for (const auto& entry : kCases)
    {
        EXPECT_FALSE(entry.presenter->PresentViewController(entry.presented, false)) << entry.what;
    }
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(top.PresentedViewController(), nullptr);
    EXPECT_EQ(other.PresentedViewController(), nullptr);
    // Root was offered as the presented one three times; a refusal that had already set the link
    // would show here.
    EXPECT_EQ(root.PresentingViewController(), nullptr);
    // The chain still comes down in order.
    middle.DismissPresentedViewController(false);
    root.DismissPresentedViewController(false);
    // Two full dismissals, top by middle and then middle by root, which the refused attempts must
    // not have disturbed.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"top willDisappear", "middle willAppear", "top didDisappear",
                                                 "middle didAppear", "middle willDisappear", "root willAppear",
                                                 "middle didDisappear", "root didAppear"}));
}

TEST(ViewControllerPresentation, AControllerThatGoesLeavesNoDanglingLinks)
{
    RecordingController root("root");
    // Points to a holder of the controller's address, not to the controller itself, so it cannot
    // keep the controller alive; it only tells whether it is still there.
    std::weak_ptr<UIViewController* const> reference;
    {
        RecordingController ad("ad");
        reference = ad.WeakReference();
        ASSERT_EQ(*reference.lock(), &ad);
        // Still presented when the scope ends, so the destructor has to undo root's link.
        root.PresentViewController(&ad, false);
    }
    EXPECT_TRUE(reference.expired());
    EXPECT_EQ(root.PresentedViewController(), nullptr);
    RecordingController next("next");
    // A leftover link would make root refuse this, as it presents one controller at a time.
    EXPECT_TRUE(root.PresentViewController(&next, false));
}

// The game's code runs in the appearance calls and may destroy either
// controller there: the step ends with that call, no call reaches a
// controller that went, and the one left keeps no link to it.
TEST(ViewControllerPresentation, AControllerDestroyedInAnAppearanceCallEndsTheStep)
{
    // Records each call through the base class, then runs a hook that may delete the controller.
    // Recording comes first so that the fatal call itself is in the list.
    class DestroyingController : public RecordingController
    {
    public:
        using RecordingController::RecordingController;
        // Called with the bare name of the call, such as "willAppear"; while it is empty, the
        // controller only records.
        std::function<void(const char*)> after;
        void ViewWillAppear(bool animated) override { Then("willAppear", [&] { RecordingController::ViewWillAppear(animated); }); }
        void ViewDidAppear(bool animated) override { Then("didAppear", [&] { RecordingController::ViewDidAppear(animated); }); }
        void ViewWillDisappear(bool animated) override
        {
            Then("willDisappear", [&] { RecordingController::ViewWillDisappear(animated); });
        }
        void ViewDidDisappear(bool animated) override
        {
            Then("didDisappear", [&] { RecordingController::ViewDidDisappear(animated); });
        }

    private:
        // The hook may delete this object, so it must stay the last thing done here, and the
        // overrides do nothing after this returns.
        void Then(const char* call, const std::function<void()>& record)
        {
            record();
            if (after)
                after(call);
        }
    };
    // The expected calls are the normal sequence cut off after the fatal call. With the ad
    // destroyed in "ad willAppear", two entries remain, and root never hears didDisappear. The
    // fourth case of each direction has the whole sequence, as the controller goes in its last
    // call.
    const struct
    {
        bool dismissing;
        const char* destroyedIn; // "root <call>" or "ad <call>"
        std::vector<std::string> calls;
    } cases[] = {
        {false, "root willDisappear", {"root willDisappear"}},
        {false, "ad willAppear", {"root willDisappear", "ad willAppear"}},
        {false, "ad didAppear", {"root willDisappear", "ad willAppear", "ad didAppear"}},
        {false, "root didDisappear", {"root willDisappear", "ad willAppear", "ad didAppear", "root didDisappear"}},
        {true, "ad willDisappear", {"ad willDisappear"}},
        {true, "root willAppear", {"ad willDisappear", "root willAppear"}},
        {true, "ad didDisappear", {"ad willDisappear", "root willAppear", "ad didDisappear"}},
        {true, "root didAppear", {"ad willDisappear", "root willAppear", "ad didDisappear", "root didAppear"}},
    };
    for (const auto& c : cases)
    {
        // On the heap, because one of the two is deleted in the middle of a call.
        auto* root = new DestroyingController("root");
        auto* ad = new DestroyingController("ad");
        if (c.dismissing)
        {
            ASSERT_TRUE(root->PresentViewController(ad, false));
        }
        s_Calls.clear();
        const std::string destroyedIn = c.destroyedIn;
        // Searching with rfind from position 0 tests for a prefix: "root willAppear" picks root,
        // and "ad willAppear" picks the ad.
        DestroyingController* doomed = destroyedIn.rfind("root", 0) == 0 ? root : ad;
        DestroyingController* kept = doomed == root ? ad : root;
        // The trailing space makes name plus call match the table, as "ad " + "didAppear" gives
        // "ad didAppear".
        const std::string doomedName = doomed == root ? "root " : "ad ";
        bool destroyed = false;
        doomed->after = [&](const char* call) {
            if (!destroyed && doomedName + call == destroyedIn)
            {
                // Set before the delete, which also destroys the function object this lambda is
                // stored in; nothing captured may be used afterwards.
                destroyed = true;
                delete doomed;
            }
        };
        if (c.dismissing)
            root->DismissPresentedViewController(false);
        else
            root->PresentViewController(ad, false);
        EXPECT_TRUE(destroyed) << destroyedIn;
        EXPECT_EQ(s_Calls, c.calls) << destroyedIn;
        // Both directions are checked, since the survivor is the presenter in some cases and the
        // presented one in others.
        EXPECT_EQ(kept->PresentedViewController(), nullptr) << destroyedIn;
        EXPECT_EQ(kept->PresentingViewController(), nullptr) << destroyedIn;
        // The doomed controller was deleted in its hook, which leaves only this one to free.
        delete kept;
    }
}

TEST(WebViewStandIn, LoadsReachTheDelegateAndTheLastFinishedOneShows)
{
    RecordingWebDelegate delegate;
    UIWebView web(0, 0, 320, 480);
    web.SetDelegate(&delegate);
    web.FinishLoad(); // nothing under way
    EXPECT_TRUE(delegate.calls.empty());

    // Starting a load does not end it; it stays under way until the test finishes or fails it.
    web.LoadRequest("https://example.com/a");
    EXPECT_TRUE(web.IsLoading());
    web.FinishLoad();
    web.LoadRequest("https://example.com/b");
    PlatformError error;
    error.localizedDescription = "offline";
    web.FailLoad(error);
    web.FailLoad(error); // already ended
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"start", "finish", "start", "fail offline"}));
    ASSERT_TRUE(web.ShownPage().has_value());
    EXPECT_EQ(web.ShownPage()->url, "https://example.com/a") << "a failed load shows nothing new";

    web.LoadHTMLString("<p>hi</p>", std::string("https://base/"));
    web.FinishLoad();
    EXPECT_TRUE(web.ShownPage()->isHTML);
    EXPECT_EQ(web.ShownPage()->baseURL, std::optional<std::string>("https://base/"));
    // Counts the loads that were started, so the failed one is included: two requests and one HTML
    // string.
    EXPECT_EQ(web.Loads().size(), 3u);
}

TEST(WebViewStandIn, AButtonSendsItsActionOnTouchUpInside)
{
    UIButton button(UIButton::kRoundedRect);
    button.SendTouchUpInside(); // no action yet
    int sent = 0;
    button.SetTouchUpInsideAction([&](UIButton* sender) {
        // The action is handed the button that sent it.
        EXPECT_EQ(sender, &button);
        ++sent;
    });
    button.SendTouchUpInside();
    button.SendTouchUpInside();
    EXPECT_EQ(sent, 2);
}
