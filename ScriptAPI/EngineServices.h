#pragma once
// Script classes of the engine's services: the application, time, the screen, the system, logging, resources and preferences.
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/TextAsset.h"
#include "ScriptAPI/Time.h"
