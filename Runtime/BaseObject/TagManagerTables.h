#pragma once
#include <vector>
#include "Runtime/Core/Strings.h"

// What the TagManager's transfers need of the process-wide tag tables.

// The names of the tag numbers 20000 to 30000, in number order.
void CollectUserTagNames(std::vector<EngineString>& out);
