#pragma once
#include "Platform/UIKit/UIView.h"

// The platform's spinning activity indicator: style 0 is large and white,
// 1 white, 2 grey; the large one is 37 points square, the others 20. It is
// hidden whenever it is not animating.
class UIActivityIndicatorView : public UIView
{
public:
    explicit UIActivityIndicatorView(int style);

    int Style() const { return m_Style; }
    void StartAnimating();
    void StopAnimating();
    bool IsAnimating() const { return m_Animating; }

private:
    int m_Style;
    bool m_Animating = false;
};
