#pragma once
#include <memory>
#include <string>
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWebView.h"

// A web page over the game: the web view fills the upper part of a
// 320 x 480 point screen with a full-width "Close" button below it, both
// added straight to the key window. Closing removes them and sets the
// player running. A load that fails shows an error page in the same view.
// Nothing in the system creates one yet: it waits for a caller. Main
// thread only.
class WebViewController : public UIViewController, public UIWebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;

    // Shows both views on the key window with the status bar, and loads the
    // URL text as it is.
    void Load(const std::string& url);
    // The Close button: both views go, the status bar hides, the player runs.
    void Action(UIButton* sender);

    void WebViewDidStartLoad(UIWebView*) override {}
    void WebViewDidFinishLoad(UIWebView*) override {}
    void WebViewDidFailLoad(UIWebView* webView, const PlatformError& error) override;

    UIWebView* WebView() const { return m_WebView.get(); }
    UIButton* CloseButton() const { return m_CloseButton.get(); }

private:
    std::unique_ptr<UIWebView> m_WebView;
    std::unique_ptr<UIButton> m_CloseButton;
};

// The page shown for a failed load: the description, escaped for HTML, in
// large red text, centred.
std::string WebViewErrorPage(const std::string& description);
