// A web page over a running player: the views on the key window, the
// request as given, the error page of a failed load (its description kept
// as text), and Close setting the player running.
#include <gtest/gtest.h>
#include <string>
#include "Classes/Orvel/WebViewController.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Misc/PlayerState.h"

using shell_test::HeadlessPlayerTest;

namespace
{
class WebViewControllerTest : public HeadlessPlayerTest
{
protected:
    static PlatformError Failure(const char* description)
    {
        PlatformError error;
        error.domain = "NSURLErrorDomain";
        error.code = -1003;
        error.localizedDescription = description;
        return error;
    }
    static bool IsOn(const UIView* view, const UIView* window)
    {
        return view->Superview() == window;
    }
};
} // namespace

TEST_F(WebViewControllerTest, LoadShowsThePageAndButtonOnTheKeyWindowWithoutPausing)
{
    Launch();
    UIWindow* window = UIWindow::KeyWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window, m_Controller->Window());
    SetStatusBarHidden(true);

    WebViewController controller;
    UIWebView* web = controller.WebView();
    UIButton* close = controller.CloseButton();
    EXPECT_EQ(web->Superview(), nullptr) << "built, not shown";
    EXPECT_EQ(web->OriginInWindow().y, 16.0F);
    EXPECT_EQ(web->BoundsWidth(), 320.0F);
    EXPECT_EQ(web->BoundsHeight(), 432.0F);
    EXPECT_TRUE(web->ScalesPageToFit());
    EXPECT_EQ(web->BackgroundColor().red, 1.0F);
    EXPECT_EQ(web->Delegate(), &controller);
    EXPECT_EQ(close->ButtonType(), UIButton::kRoundedRect);
    EXPECT_EQ(close->Title(), "Close");
    EXPECT_EQ(close->OriginInWindow().y, 448.0F);
    EXPECT_EQ(close->BoundsHeight(), 32.0F);

    const std::string url = "https://example.com/news?a=1&b=two words";
    controller.Load(url);
    EXPECT_TRUE(IsOn(web, window));
    EXPECT_TRUE(IsOn(close, window));
    const auto& subviews = window->Subviews();
    EXPECT_EQ(subviews[subviews.size() - 2], web);
    EXPECT_EQ(subviews.back(), close) << "the button above the page";
    EXPECT_FALSE(IsStatusBarHidden());
    ASSERT_EQ(web->Loads().size(), 1u);
    EXPECT_FALSE(web->Loads()[0].isHTML);
    EXPECT_EQ(web->Loads()[0].url, url) << "the URL text as it is";
    EXPECT_EQ(PlayerState(), kPlayerRunning) << "the page does not pause the game";
    web->FinishLoad();
    ASSERT_TRUE(web->ShownPage().has_value());
    EXPECT_EQ(web->ShownPage()->url, url);
}

TEST_F(WebViewControllerTest, AFailedLoadShowsTheErrorPageWithTheDescriptionAsText)
{
    Launch();
    WebViewController controller;
    UIWebView* web = controller.WebView();
    const struct
    {
        const char* description;
        const char* shown;
    } cases[] = {
        {"A server with the specified hostname could not be found.",
         "A server with the specified hostname could not be found."},
        {"<script>alert('x')</script> & \"more\"", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;more&quot;"},
    };
    for (const auto& c : cases)
    {
        controller.Load("https://nowhere.invalid/");
        web->FailLoad(Failure(c.description));
        ASSERT_TRUE(web->IsLoading()) << "the error page is loading";
        const UIWebView::Load& page = web->Loads().back();
        EXPECT_TRUE(page.isHTML);
        EXPECT_FALSE(page.baseURL.has_value());
        EXPECT_EQ(page.html, std::string("<html><center><font size=+5 color='red'>An error occurred:<br>") + c.shown +
                                 "</font></center></html>");
        web->FinishLoad();
        EXPECT_EQ(web->ShownPage()->html, page.html);
    }
    EXPECT_EQ(web->Loads().size(), 4u) << "each load, then its error page, in the same view";

    // Without the platform's description, one made from the error.
    controller.Load("https://nowhere.invalid/");
    PlatformError bare;
    bare.domain = "NSURLErrorDomain";
    bare.code = -1009;
    web->FailLoad(bare);
    EXPECT_NE(web->Loads().back().html.find("(NSURLErrorDomain error -1009.)"), std::string::npos);

    // The Close button still works after a failure.
    controller.CloseButton()->SendTouchUpInside();
    EXPECT_EQ(web->Superview(), nullptr);
}

TEST_F(WebViewControllerTest, CloseRemovesBothViewsAndSetsThePlayerRunningEvenWhenPausedBefore)
{
    Launch();
    UIWindow* window = UIWindow::KeyWindow();
    WebViewController controller;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EngineSetPaused(1);
        ASSERT_EQ(PlayerState(), kPlayerPaused);
        controller.Load("https://example.com/");
        EXPECT_EQ(PlayerState(), kPlayerPaused);
        controller.CloseButton()->SendTouchUpInside();
        EXPECT_EQ(PlayerState(), kPlayerRunning);
        EXPECT_EQ(controller.WebView()->Superview(), nullptr);
        EXPECT_EQ(controller.CloseButton()->Superview(), nullptr);
        EXPECT_TRUE(IsStatusBarHidden());
        for (const UIView* view : window->Subviews())
            EXPECT_TRUE(view != controller.WebView() && view != controller.CloseButton());
    }
    // Closing while running keeps it running.
    controller.Load("https://example.com/");
    controller.CloseButton()->SendTouchUpInside();
    EXPECT_EQ(PlayerState(), kPlayerRunning);
}

TEST_F(WebViewControllerTest, AControllerThatGoesTakesItsViewsOffTheWindow)
{
    Launch();
    UIWindow* window = UIWindow::KeyWindow();
    const size_t before = window->Subviews().size();
    {
        WebViewController controller;
        controller.Load("https://example.com/");
        EXPECT_EQ(window->Subviews().size(), before + 2);
    }
    EXPECT_EQ(window->Subviews().size(), before);
}

TEST_F(WebViewControllerTest, AURLThatWouldRunCodeOrCarriesCredentialsIsRefusedWithAnError)
{
    Launch();
    UIWindow* window = UIWindow::KeyWindow();
    WebViewController controller;
    UIWebView* web = controller.WebView();
    const char* const refused[] = {
        "javascript:alert(document.cookie)",
        "JavaScript:void(0)",
        "  javascript:alert(1)",
        "java\tscript:alert(1)",
        "\njavascript:alert(1)",
        "https://user:secret@example.com/account",
        "http://admin@example.com/",
    };
    for (const char* url : refused)
    {
        SCOPED_TRACE(url);
        const TestSupport::LogCapture log;
        controller.Load(url);
        EXPECT_TRUE(web->Loads().empty()) << "nothing reaches the web view";
        EXPECT_EQ(web->Superview(), nullptr);
        EXPECT_EQ(controller.CloseButton()->Superview(), nullptr);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("refusing to load the URL"), std::string::npos);
    }
    // Ordinary pages, including ones that only mention the words, still load.
    const char* const loaded[] = {
        "https://example.com/help?topic=javascript:basics",
        "https://example.com/@news",
        "http://example.com:8080/path",
    };
    for (const char* url : loaded)
    {
        SCOPED_TRACE(url);
        const TestSupport::LogCapture log;
        controller.Load(url);
        EXPECT_TRUE(log.Errors().empty());
        ASSERT_FALSE(web->Loads().empty());
        EXPECT_EQ(web->Loads().back().url, url);
        EXPECT_EQ(web->Superview(), window);
    }
}
