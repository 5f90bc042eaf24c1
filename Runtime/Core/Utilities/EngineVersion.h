#pragma once

// The engine's version text: written into serialized files, sent with web
// requests and printed at start-up.
inline constexpr const char kEngineVersionString[] = "4.6.9f1";
