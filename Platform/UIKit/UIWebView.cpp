/*
 * Records each load and ends the newest one on request, telling the delegate at every step.
 */
#include "Platform/UIKit/UIWebView.h"
#include <utility>

void UIWebView::Start(Load load)
{
    m_Loads.push_back(std::move(load));
    m_Loading = true;
    if (m_Delegate != nullptr)
        m_Delegate->WebViewDidStartLoad(this);
}

void UIWebView::LoadRequest(const std::string& url)
{
    Load load;
    load.url = url;
    Start(std::move(load));
}

void UIWebView::LoadHTMLString(const std::string& html, const std::optional<std::string>& baseURL)
{
    Load load;
    load.isHTML = true;
    load.html = html;
    load.baseURL = baseURL;
    Start(std::move(load));
}

void UIWebView::FinishLoad()
{
    if (!m_Loading)
        return;
    // Cleared before the delegate is told, so a load it starts in the callback stays under way.
    m_Loading = false;
    // A load started while another is under way takes its place here.
    m_Shown = m_Loads.back();
    if (m_Delegate != nullptr)
        m_Delegate->WebViewDidFinishLoad(this);
}

void UIWebView::FailLoad(const PlatformError& error)
{
    if (!m_Loading)
        return;
    m_Loading = false;
    if (m_Delegate != nullptr)
        m_Delegate->WebViewDidFailLoad(this, error);
}
