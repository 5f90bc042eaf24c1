#pragma once
#include "Runtime/Durnex/TextAsset.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The shader and material code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Shader : public TextAsset
{
    ORVEL_OBJECT_CLASS(Shader, TextAsset, 48)
    ORVEL_OBJECT_TRANSFERS()
public:
    Shader(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The built-in error shader ("Internal-ErrorShader.shader"), looked up
    // once among the built-in resources through the finder the graphics
    // start-up hands over; null without a finder or when the table lacks it.
    static Shader* GetErrorShader();
    typedef Object* (*BuiltinResourceFinder)(ClassID classId, const char* name);
    static void SetBuiltinResourceFinder(BuiltinResourceFinder finder);
    // Teardown: the next start looks the error shader up again.
    static void ForgetErrorShader();
};
