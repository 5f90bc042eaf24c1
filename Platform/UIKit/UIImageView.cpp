/*
 * Sizes the view from its image; the base is initialised before the pointer is moved.
 */
#include "Platform/UIKit/UIImageView.h"
#include <utility>

UIImageView::UIImageView(std::shared_ptr<UIImage> image)
    : UIView(0.0F, 0.0F, image != nullptr ? image->PointWidth() : 0.0F, image != nullptr ? image->PointHeight() : 0.0F),
      m_Image(std::move(image))
{
}
