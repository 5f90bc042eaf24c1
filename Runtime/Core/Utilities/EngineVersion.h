#pragma once

// This engine's release: printed at start-up, sent with web requests and in
// the hardware report, and written into every serialized file, whose reader
// accepts only its own release's files.
inline constexpr const char kEngineVersionString[] = "1.0.0f1";

// The behaviour level a build's data asks for, stored in its build settings
// ("m_Version"). The player keeps compatibility rules for data made for older
// levels (focus messages only for data newer than
// kFocusMessagesDataVersionString); data written by this engine asks for every
// current behaviour, so this level stays newer than each rule's threshold.
// It is a level, not a release number: this engine's own releases are
// numbered from 1.0.0.
inline constexpr const char kFocusMessagesDataVersionString[] = "2.6.1f3";
inline constexpr const char kDataBehaviourVersionString[] = "3.0.0f1";
