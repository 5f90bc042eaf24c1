#pragma once
// The engine's containers: dynamic arrays, intrusive lists, listener lists and their allocators.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledAllocator.h"
#include "Runtime/Core/Containers/ListNode.h"
#include "Runtime/Core/Containers/ListenerList.h"
#include "Runtime/Core/Containers/ScriptAttachmentTable.h"
