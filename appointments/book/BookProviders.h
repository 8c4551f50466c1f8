#pragma once
// For whatever creates or removes providers (the providers window, a purge,
// the demonstration data, an import): a loaded appointment book rebuilds its
// provider columns at its next activation.
void AppBookProvidersChanged();
