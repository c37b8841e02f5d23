/*
 * Reduces a set of rounds to one line of text: for each requested key it gathers the values in
 * round order, takes their median and formats both with the key's decimals.
 */
#include "bench/RoundReport.h"

#include <algorithm>
#include <cstdio>

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorts the function's own copy, so the caller's values stay in round order.
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count averages the two middle values: 1, 2, 4, 10 gives 3.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

namespace {

std::string formatted(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

std::string roundsLine(const std::vector<RoundFigures>& rounds, const std::vector<ReportKey>& keys)
{
    std::string line;
    for (const ReportKey& key : keys) {
        std::vector<double> values;
        for (const RoundFigures& round : rounds) {
            if (const auto found = round.find(key.name); found != round.end())
                values.push_back(found->second);
        }
        // Skipped here, since median would give 0 for a key no round has.
        if (values.empty())
            continue;
        if (!line.empty())
            line += ' ';
        line += std::string(key.name) + '=' + formatted(median(values), key.decimals);
        if (values.size() > 1) {
            line += '[';
            for (std::size_t i = 0; i < values.size(); ++i)
                line += (i ? "," : "") + formatted(values[i], key.decimals);
            line += ']';
        }
    }
    return line;
}
