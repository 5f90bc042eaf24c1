/*
 * Converts float colours to byte colours, formats them as text and registers the byte colour type
 * with the script runtime.
 */
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Color32.h"

namespace OrvelEngine
{
namespace
{
// Below 0 (and NaN) gives 0; above 1 gives 255; between, truncated.
uint8_t ChannelByte(float channel)
{
    // The negated test is deliberate in form: NaN fails every comparison, so with channel < 0 it
    // would pass on, be clamped to 1 and give 255.
    if (!(channel >= 0.0F))
        return 0;
    const float clamped = channel < 1.0F ? channel : 1.0F;
    // 0.5 gives 127.5 and is stored as 127; the clamp keeps the product within a byte's range.
    return static_cast<uint8_t>(clamped * 255.0F);
}
} // namespace

Color32 Color32::FromColor(Color c)
{
    return Color32{ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), ChannelByte(c.a)};
}

Ref<System::String> Color32::ToString() const
{
    // Boxed as bytes, so the text shows whole numbers from 0 to 255.
    Ref<System::Object> br = Durnex::Box(r), bg = Durnex::Box(g), bb = Durnex::Box(b), ba = Durnex::Box(a);
    return Durnex::FormatComposite("RGBA({0}, {1}, {2}, {3})", {br.Get(), bg.Get(), bb.Get(), ba.Get()});
}

void RegisterColor32Class(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<Color32>(image, "OrvelEngine", "Color32")
        .Field("r", &Color32::r)
        .Field("g", &Color32::g)
        .Field("b", &Color32::b)
        .Field("a", &Color32::a)
        .Constructor<&Color32::ctor>()
        .Method<&Color32::FromColor>("FromColor")
        .Method<&Color32::ToColor>("ToColor")
        .Method<&Color32::ToString>("ToString")
        .Build();
}
} // namespace OrvelEngine
