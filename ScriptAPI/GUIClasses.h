#pragma once
// Script classes of the immediate-mode GUI: the GUI calls, skins and styles, layout and the controls' state.
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/GUILayoutUtility.h"
#include "ScriptAPI/GUISkin.h"
#include "ScriptAPI/GUIStyle.h"
#include "ScriptAPI/GuiWindowCallback.h"
#include "ScriptAPI/LayoutCell.h"
#include "ScriptAPI/ScrollViewRecord.h"
#include "ScriptAPI/SliderInput.h"
#include "ScriptAPI/TextEditState.h"
