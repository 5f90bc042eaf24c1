#pragma once
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Text/UTF16String.h"

// What a control shows: a text, a tooltip and an image.
struct GUIContent
{
    UTF16String text;
    UTF16String tooltip;
    // Instance id of a Texture; 0 for none.
    InstanceID image = 0;

    // The one temporary content every native call that takes script content
    // uses: it borrows the script strings' characters (nothing is copied)
    // and is valid until the next conversion. A null content logs "GUIContent
    // is null. Use GUIContent.none." as a warning and gives empty content;
    // an image that is not alive gives none.
    static GUIContent& TempFromScript(ScriptingObjectPtr content);
    // An owning copy of the other's texts (this record's own go first) and
    // its image.
    void CopyFrom(const GUIContent& other);
};
