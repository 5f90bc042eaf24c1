#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/GUILayoutUtility.h"

namespace OrvelEngine
{
Ref<LayoutRule> GUILayoutControls::ExactWidth(float width)
{
    return Durnex::New<LayoutRule>(LayoutRule::Kind::FixedWidth, width);
}

Ref<LayoutRule> GUILayoutControls::ExactHeight(float height)
{
    return Durnex::New<LayoutRule>(LayoutRule::Kind::FixedHeight, height);
}

void RegisterLayoutRuleClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<LayoutRule::Kind>(image, "OrvelEngine", "LayoutRuleKind")
        .Value("FixedWidth", LayoutRule::Kind::FixedWidth)
        .Value("FixedHeight", LayoutRule::Kind::FixedHeight)
        .Build();
    ClassBuilder<LayoutRule>(image, "OrvelEngine", "LayoutRule")
        .Field("m_Kind", &LayoutRule::m_Kind, {.flags = kFieldPrivate})
        .Field("m_Value", &LayoutRule::m_Value, {.flags = kFieldPrivate})
        .Constructor<&LayoutRule::ctor>({.flags = kMethodPrivate})
        .Build();
    ClassBuilder<StaticClass>(image, "OrvelEngine", "GUILayoutControls")
        .Method<&GUILayoutControls::ExactWidth>("ExactWidth")
        .Method<&GUILayoutControls::ExactHeight>("ExactHeight")
        .Build();
}
} // namespace OrvelEngine
