#pragma once

// Gives the procedural output cache its entries in the download cache.
void InstallProceduralOutputCacheStore();
