#pragma once

// The native bodies of the text script calls, registered by name: the
// fourteen "OrvelEngine.TextGenerator::..." calls, the four
// "OrvelEngine.Font::..." calls, the GUI text's text and the GUI layer's hit
// test. A generator whose native record is gone
// raises the null-reference exception "GetRef"; a missing font raises the
// null-reference exception of its script object.
void RegisterTextInternalCalls();
