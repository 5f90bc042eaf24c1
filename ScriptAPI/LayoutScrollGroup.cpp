#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/LayoutCell.h"

namespace OrvelEngine
{
void LayoutScrollGroup::ctor()
{
    scrollsHorizontally = scrollsVertically = true;
    LayoutCellGroup::ctor();
}

float LayoutScrollGroup::VerticalBarRoom()
{
    return verticalBarStyle->get_fixedWidth() + static_cast<float>(verticalBarStyle->get_margin()->get_left());
}

float LayoutScrollGroup::HorizontalBarRoom()
{
    return horizontalBarStyle->get_fixedHeight() + static_cast<float>(horizontalBarStyle->get_margin()->get_top());
}

namespace
{
// After the column measured the content without limits: the area offers
// a small minimum of its own unless a rule gave it one, and keeps a ruled
// maximum without stretching past it.
void OfferShrunkSize(float rememberedMin, float rememberedMax, float& minimum, float& maximum, int32_t& stretch)
{
    if (minimum > LayoutScrollGroup::kShrunkMinimum || rememberedMin != 0)
        minimum = rememberedMin != 0 ? rememberedMin : LayoutScrollGroup::kShrunkMinimum;
    if (rememberedMax != 0)
    {
        maximum = rememberedMax;
        stretch = 0;
    }
}
} // namespace

void LayoutScrollGroup::MeasureWidth()
{
    const float rememberedMin = minimumWidth, rememberedMax = maximumWidth;
    if (scrollsHorizontally)
        minimumWidth = maximumWidth = 0;
    LayoutCellGroup::MeasureWidth();
    contentMinWidth = minimumWidth;
    contentMaxWidth = maximumWidth;
    if (scrollsHorizontally)
        OfferShrunkSize(rememberedMin, rememberedMax, minimumWidth, maximumWidth, widthStretch);
}

void LayoutScrollGroup::PlaceHorizontally(float x, float width)
{
    float available = width;
    if (showsVerticalBar)
        available -= VerticalBarRoom();
    if (scrollsHorizontally && available < contentMinWidth)
    {
        showsHorizontalBar = true;
        minimumWidth = contentMinWidth;
        maximumWidth = contentMaxWidth;
        LayoutCellGroup::PlaceHorizontally(x, contentMinWidth);
        placedRect.width = width;
        viewWidth = contentMinWidth;
        return;
    }
    showsHorizontalBar = false;
    if (scrollsHorizontally)
    {
        minimumWidth = contentMinWidth;
        maximumWidth = contentMaxWidth;
    }
    LayoutCellGroup::PlaceHorizontally(x, available);
    placedRect.width = width;
    viewWidth = available;
}

void LayoutScrollGroup::MeasureHeight()
{
    const float rememberedMin = minimumHeight, rememberedMax = maximumHeight;
    if (scrollsVertically)
        minimumHeight = maximumHeight = 0;
    LayoutCellGroup::MeasureHeight();
    contentMinHeight = minimumHeight;
    contentMaxHeight = maximumHeight;
    if (showsHorizontalBar)
    {
        const float bar = HorizontalBarRoom();
        minimumHeight += bar;
        maximumHeight += bar;
    }
    if (scrollsVertically)
        OfferShrunkSize(rememberedMin, rememberedMax, minimumHeight, maximumHeight, heightStretch);
}

void LayoutScrollGroup::PlaceVertically(float y, float height)
{
    float available = height;
    if (showsHorizontalBar)
        available -= HorizontalBarRoom();
    if (scrollsVertically && available < contentMinHeight)
    {
        if (!showsHorizontalBar && !showsVerticalBar)
        {
            // The content is laid out again in the width left beside the
            // vertical bar, and its height measured at that width.
            viewWidth = placedRect.width - VerticalBarRoom();
            if (viewWidth < contentMinWidth)
                viewWidth = contentMinWidth;
            const float keptWidth = placedRect.width;
            PlaceHorizontally(placedRect.x, viewWidth);
            MeasureHeight();
            placedRect.width = keptWidth;
        }
        const float savedMin = minimumHeight, savedMax = maximumHeight;
        minimumHeight = contentMinHeight;
        maximumHeight = contentMaxHeight;
        LayoutCellGroup::PlaceVertically(y, contentMinHeight);
        minimumHeight = savedMin;
        maximumHeight = savedMax;
        placedRect.height = height;
        viewHeight = contentMinHeight;
        return;
    }
    if (scrollsVertically)
    {
        minimumHeight = contentMinHeight;
        maximumHeight = contentMaxHeight;
    }
    LayoutCellGroup::PlaceVertically(y, available);
    placedRect.height = height;
    viewHeight = available;
}

void RegisterLayoutScrollGroupClass(Durnex::Image* image)
{
    using namespace Durnex;
    const MemberOptions virtualSlot{.flags = kMethodPublic | kMethodVirtual};
    ClassBuilder<LayoutScrollGroup>(image, "OrvelEngine", "LayoutScrollGroup")
        .Parent<LayoutCellGroup>()
        .Field("contentMinWidth", &LayoutScrollGroup::contentMinWidth)
        .Field("contentMaxWidth", &LayoutScrollGroup::contentMaxWidth)
        .Field("contentMinHeight", &LayoutScrollGroup::contentMinHeight)
        .Field("contentMaxHeight", &LayoutScrollGroup::contentMaxHeight)
        .Field("viewWidth", &LayoutScrollGroup::viewWidth)
        .Field("viewHeight", &LayoutScrollGroup::viewHeight)
        .Field("scrollsHorizontally", &LayoutScrollGroup::scrollsHorizontally)
        .Field("scrollsVertically", &LayoutScrollGroup::scrollsVertically)
        .Field("showsHorizontalBar", &LayoutScrollGroup::showsHorizontalBar)
        .Field("showsVerticalBar", &LayoutScrollGroup::showsVerticalBar)
        .Field("horizontalBarStyle", &LayoutScrollGroup::horizontalBarStyle)
        .Field("verticalBarStyle", &LayoutScrollGroup::verticalBarStyle)
        .Method<&LayoutScrollGroup::MeasureWidth>("MeasureWidth", virtualSlot)
        .Method<&LayoutScrollGroup::PlaceHorizontally>("PlaceHorizontally", virtualSlot)
        .Method<&LayoutScrollGroup::MeasureHeight>("MeasureHeight", virtualSlot)
        .Method<&LayoutScrollGroup::PlaceVertically>("PlaceVertically", virtualSlot)
        .Constructor<&LayoutScrollGroup::ctor>()
        .Build();
}
} // namespace OrvelEngine
