#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/GUILayoutUtility.h"

namespace OrvelEngine
{
Ref<LayoutRule> GUILayoutControls::ExactWidth(float width)
{
    return Durnex::New<LayoutRule>(LayoutRule::Kind::WidthExact, Durnex::Box(width));
}

Ref<LayoutRule> GUILayoutControls::ExactHeight(float height)
{
    return Durnex::New<LayoutRule>(LayoutRule::Kind::HeightExact, Durnex::Box(height));
}

Ref<LayoutRule> GUILayoutControls::AtMostWidth(float width)
{
    return Durnex::New<LayoutRule>(LayoutRule::Kind::WidthAtMost, Durnex::Box(width));
}

Ref<LayoutRule> GUILayoutControls::GrowWidth(bool grow)
{
    return Durnex::New<LayoutRule>(LayoutRule::Kind::WidthGrow, Durnex::Box<int32_t>(grow ? 1 : 0));
}

Ref<LayoutRule> GUILayoutControls::GrowHeight(bool grow)
{
    return Durnex::New<LayoutRule>(LayoutRule::Kind::HeightGrow, Durnex::Box<int32_t>(grow ? 1 : 0));
}

void RegisterLayoutRuleClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<LayoutRule::Kind>(image, "OrvelEngine", "LayoutRuleKind")
        .Value("WidthExact", LayoutRule::Kind::WidthExact)
        .Value("HeightExact", LayoutRule::Kind::HeightExact)
        .Value("WidthAtLeast", LayoutRule::Kind::WidthAtLeast)
        .Value("WidthAtMost", LayoutRule::Kind::WidthAtMost)
        .Value("HeightAtLeast", LayoutRule::Kind::HeightAtLeast)
        .Value("HeightAtMost", LayoutRule::Kind::HeightAtMost)
        .Value("WidthGrow", LayoutRule::Kind::WidthGrow)
        .Value("HeightGrow", LayoutRule::Kind::HeightGrow)
        .Value("Gap", LayoutRule::Kind::Gap)
        .Build();
    ClassBuilder<LayoutRule>(image, "OrvelEngine", "LayoutRule")
        .Field("kind", &LayoutRule::kind)
        .Field("value", &LayoutRule::value)
        .Constructor<&LayoutRule::ctor>({.flags = kMethodPrivate})
        .Build();
    RegisterLayoutControlsClass(image);
}
} // namespace OrvelEngine
