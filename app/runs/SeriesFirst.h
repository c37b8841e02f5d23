#pragma once

#include "app/runs/RenameRules.h"

#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <vector>

// The order a renumbering keeps a series in: the entries already under names of the series
// first, by their numbers' values (so _1000 follows _999; equal numbers keep their order),
// then every other entry in the order it came in. New photos are appended to the series and
// the old ones move only to close its gaps, whatever their names sort like.
std::vector<std::uint32_t> seriesFirstPositions(const MaskNumberedNames& series, std::size_t count,
                                                const std::function<QByteArrayView(std::size_t)>& nameAt);
