#include "Classes/Orvel/WebViewController.h"
#include "Classes/Orvel/Ads.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Misc/PlayerState.h"

namespace
{
// The description comes from outside (a server's answer can end up in it):
// it must stay text in the page.
std::string EscapeHTML(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}
} // namespace

std::string WebViewErrorPage(const std::string& description)
{
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + EscapeHTML(description) +
           "</font></center></html>";
}

WebViewController::WebViewController()
{
    m_WebView = std::make_unique<UIWebView>(0.0F, 16.0F, 320.0F, 432.0F);
    m_WebView->SetBackgroundColor({1.0F, 1.0F, 1.0F, 1.0F});
    m_WebView->SetScalesPageToFit(true);
    m_WebView->SetDelegate(this);

    m_CloseButton = std::make_unique<UIButton>(UIButton::kRoundedRect);
    m_CloseButton->SetFrame(0.0F, 448.0F, 320.0F, 32.0F);
    m_CloseButton->SetTitle("Close");
    m_CloseButton->SetBackgroundColor(ViewColor());
    m_CloseButton->SetTouchUpInsideAction([this](UIButton* sender) { Action(sender); });
}

WebViewController::~WebViewController()
{
    m_WebView->SetDelegate(nullptr);
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
}

void WebViewController::Load(const std::string& url)
{
    if (UIWindow* window = UIWindow::KeyWindow())
    {
        window->AddSubview(m_WebView.get());
        window->AddSubview(m_CloseButton.get());
    }
    SetStatusBarHidden(false);
    m_WebView->LoadRequest(url);
}

void WebViewController::Action(UIButton*)
{
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    SetStatusBarHidden(true);
    ChangePlayerState(kPlayerRunning);
}

void WebViewController::WebViewDidFailLoad(UIWebView* webView, const PlatformError& error)
{
    webView->LoadHTMLString(WebViewErrorPage(LocalizedErrorDescription(error)), std::nullopt);
}
