#include "Classes/Orvel/WebViewController.h"
#include <optional>
#include "Classes/Orvel/Ads.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Core/Logging/LogAssert.h"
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

// Why a URL must not be opened as a page, or null. The page is shown over
// the game, so a "javascript:" URL would run outside code in it, and a URL
// carrying a user name or password hands credentials to whatever serves it.
// Web loaders drop tabs and line breaks anywhere and spaces and control
// characters at either end before reading the scheme, so the same is done
// here.
const char* RefusalReason(const std::string& text)
{
    std::string cleaned;
    for (const char c : text)
        if (c != '\t' && c != '\n' && c != '\r')
            cleaned += c;
    const auto isEdge = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    size_t begin = 0;
    size_t end = cleaned.size();
    while (begin < end && isEdge(cleaned[begin]))
        ++begin;
    while (end > begin && isEdge(cleaned[end - 1]))
        --end;
    const std::optional<URL> url = URL::Parse(cleaned.substr(begin, end - begin));
    if (!url)
        return nullptr;
    if (url->scheme == "javascript")
        return "a javascript: URL would run its code in the page";
    if (url->hasUserInfo)
        return "the URL carries a user name or password";
    return nullptr;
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
    if (const char* reason = RefusalReason(url))
    {
        ErrorString(std::string("WebViewController: refusing to load the URL: ") + reason);
        return;
    }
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
