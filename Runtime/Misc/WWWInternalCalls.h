#pragma once

// Native bodies of the script calls of OrvelEngine.WWW, over the engine's
// reference-counted requests; also lets coroutines wait on a yielded WWW.
void RegisterWWWInternalCalls();
