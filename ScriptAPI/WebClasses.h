#pragma once
// Script classes of web requests: the download and its form.
#include "ScriptAPI/WWW.h"
#include "ScriptAPI/WebForm.h"
