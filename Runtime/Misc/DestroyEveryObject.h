#pragma once

// Teardown's destruction of the whole object world, in passes, each over a
// fresh list of the live objects: scene game objects (those not kept across
// scene loads first), then under the locks every other object but the
// managers (kept ones last), the managers slot by slot from the last slot,
// then whatever is left. Afterwards no object is alive and every manager
// slot is empty.
void DestroyEveryObject();
