#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Platform/Foundation/PlatformError.h"
#include "Platform/UIKit/UIView.h"

class UIWebView;

// What a web view tells its delegate about each load.
class UIWebViewDelegate
{
public:
    virtual ~UIWebViewDelegate() = default;
    virtual void WebViewDidStartLoad(UIWebView* webView) = 0;
    virtual void WebViewDidFinishLoad(UIWebView* webView) = 0;
    virtual void WebViewDidFailLoad(UIWebView* webView, const PlatformError& error) = 0;
};

// A web view that loads nothing: it records each request and each HTML
// string it is given, and the test decides how each load ends
// (FinishLoad, FailLoad), which reaches the delegate as the platform's
// would. Nothing is drawn.
class UIWebView : public UIView
{
public:
    struct Load
    {
        bool isHTML = false;
        std::string url;  // the request's URL text (requests)
        std::string html; // the page (HTML strings)
        std::optional<std::string> baseURL;
    };

    UIWebView(float x, float y, float width, float height) : UIView(x, y, width, height) {}

    void SetDelegate(UIWebViewDelegate* delegate) { m_Delegate = delegate; }
    UIWebViewDelegate* Delegate() const { return m_Delegate; }
    void SetScalesPageToFit(bool scales) { m_ScalesPageToFit = scales; }
    bool ScalesPageToFit() const { return m_ScalesPageToFit; }

    // Starts a load (the delegate hears its start at once).
    void LoadRequest(const std::string& url);
    void LoadHTMLString(const std::string& html, const std::optional<std::string>& baseURL);

    const std::vector<Load>& Loads() const { return m_Loads; }
    bool IsLoading() const { return m_Loading; }
    // The page shown: the last load that finished.
    const std::optional<Load>& ShownPage() const { return m_Shown; }

    // Test side: the current load ends. Nothing while none is under way.
    void FinishLoad();
    void FailLoad(const PlatformError& error);

private:
    void Start(Load load);

    UIWebViewDelegate* m_Delegate = nullptr;
    bool m_ScalesPageToFit = false;
    bool m_Loading = false;
    std::vector<Load> m_Loads;
    std::optional<Load> m_Shown;
};
