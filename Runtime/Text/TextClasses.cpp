/*
 * Registers the class callbacks of the six text and GUI classes in one call, in a fixed order with
 * GUILayer first and GUIElement last.
 */
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIElement.h"
#include "Runtime/Text/GUILayer.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextMesh.h"

void RegisterTextClasses()
{
    GUILayer::RegisterClassCallbacks();
    TextMesh::RegisterClassCallbacks();
    Font::RegisterClassCallbacks();
    GUITexture::RegisterClassCallbacks();
    GUIText::RegisterClassCallbacks();
    GUIElement::RegisterClassCallbacks();
}
