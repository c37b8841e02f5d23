#pragma once

// The pictures live in the static core library, whose resources are not registered by
// themselves. Safe to call more than once.
void registerResources();
