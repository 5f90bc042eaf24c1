/*
 * Holds the one installed GUI pointer and swaps it without deleting either.
 */
#include "TouchUI/Animation/EditorGui.h"

namespace
{
EditorGui* s_Installed = nullptr;
}

EditorGui* GetEditorGui()
{
    return s_Installed;
}

EditorGui* SetEditorGui(EditorGui* gui)
{
    EditorGui* previous = s_Installed;
    s_Installed = gui;
    return previous;
}
