// The text's script class: the settings scenes carry (in declaration order)
// and the methods the engine calls by name.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "TouchUI/Text/BitmapText.h"

// Ties the names that scenes and the engine use to members of BitmapText. The quoted names are the
// contract and may differ from the C++ ones: renaming a member needs only its pointer changed
// here, while changing a string breaks the match with what scenes saved under it. Members left
// out, such as the layout buffers and the mesh pointers, stay unknown to the script class.
void RegisterTextClasses(Durnex::Image* image, Durnex::Class* durnexBehaviour)
{
    using namespace Durnex;
    // The names "text", "fontAsset" and "maskGlyph" bind to sceneText, sceneFontAsset and
    // sceneMaskGlyph, not to the members of the same name. The working text and mask glyph are
    // native strings, while the scene's are script references. The member fontAsset is registered
    // too, so it needs a name of its own, m_FontInUse. A value a scene gives therefore reaches the
    // working fields only once the text has taken it over on waking.
    ClassBuilder<BitmapText>(image, "", "BitmapText")
        .Parent(durnexBehaviour)
        .Field("depthOffset", &BitmapText::depthOffset)
        .Field("glyphHeight", &BitmapText::glyphHeight)
        .Field("advanceScale", &BitmapText::advanceScale)
        .Field("lineSpacingFactor", &BitmapText::lineSpacingFactor)
        .Field("anchorKind", &BitmapText::anchorKind)
        .Field("lineAlignment", &BitmapText::lineAlignment)
        .Field("tabWidth", &BitmapText::tabWidth)
        // Not saved: registered so that the unused-asset sweep sees the font in use.
        .Field("m_FontInUse", &BitmapText::fontAsset, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Field("textColor", &BitmapText::textColor)
        .Field("pixelExact", &BitmapText::pixelExact)
        .Field("wrapWidth", &BitmapText::wrapWidth)
        .Field("wrapWidthInPixels", &BitmapText::wrapWidthInPixels)
        .Field("allowLineBreaks", &BitmapText::allowLineBreaks)
        .Field("dropUnknownGlyphs", &BitmapText::dropUnknownGlyphs)
        .Field("colorTags", &BitmapText::colorTags)
        .Field("masked", &BitmapText::masked)
        .Field("viewCamera", &BitmapText::viewCamera)
        .Field("hidden", &BitmapText::hidden)
        .Field("persistent", &BitmapText::persistent)
        .Field("clipExempt", &BitmapText::clipExempt)
        .Field("text", &BitmapText::sceneText)
        .Field("fontAsset", &BitmapText::sceneFontAsset)
        .Field("maskGlyph", &BitmapText::sceneMaskGlyph)
        .Constructor<&BitmapText::ctor>()
        .Method<&BitmapText::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&BitmapText::Start>("Start", {.flags = kMethodPrivate})
        .Method<&BitmapText::OnEnable>("OnEnable", {.flags = kMethodPrivate})
        .Method<&BitmapText::OnDisable>("OnDisable", {.flags = kMethodPrivate})
        .Method<&BitmapText::OnDestroy>("OnDestroy", {.flags = kMethodPrivate})
        .Method<&BitmapText::OnDrawGizmos>("OnDrawGizmos", {.flags = kMethodPrivate})
        .Build();
}
