#pragma once
#include "Runtime/Durnex/ScriptingRuntime.h"

// A coroutine's step on an iterator method's enumerator, which answers
// without the boxed boolean the general call allocates: true when `moveNext`
// is such an enumerator's MoveNext and was called; `more` then holds its
// answer and the slot the exception or null. False (nothing called) for any
// other enumerator.
bool MoveNextWithoutBoxing(ScriptMethodRef moveNext, ScriptingObjectPtr enumerator, bool* more,
                           ScriptingExceptionPtr* exception);
