#pragma once
#include <memory>
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

// A view showing an image; it shares the image with whoever else holds it.
class UIImageView : public UIView
{
public:
    // Framed at (0, 0) with the image's size in points (0 x 0 without one).
    explicit UIImageView(std::shared_ptr<UIImage> image);
    UIImageView(float originX, float originY, float width, float height) : UIView(originX, originY, width, height) {}

    const std::shared_ptr<UIImage>& Image() const { return m_Image; }
    void SetImage(std::shared_ptr<UIImage> image) { m_Image = std::move(image); }

private:
    std::shared_ptr<UIImage> m_Image;
};
