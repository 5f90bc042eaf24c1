#pragma once
// Messages sent to components: their identifiers, the registry and the built-in messages.
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageIdentifier.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/Messages/RootMotionRecord.h"
