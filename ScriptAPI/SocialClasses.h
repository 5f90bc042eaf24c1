#pragma once
// Script classes of the social platform and networking types.
#include "ScriptAPI/GameCenterPlatform.h"
#include "ScriptAPI/NetworkTypes.h"
#include "ScriptAPI/SocialRecords.h"
