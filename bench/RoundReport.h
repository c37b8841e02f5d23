#pragma once

#include <map>
#include <string>
#include <vector>

// One round's figures by key, and the line that reports a set of rounds: each key's median
// and, beside it, every round's value, so that the spread is seen and not only the middle.
using RoundFigures = std::map<std::string, double>;

struct ReportKey {
    const char* name;
    int decimals;
};

double median(std::vector<double> values);

// "key=median[round1,round2,...]" for every key some round has (the brackets only with two
// rounds or more), separated by spaces.
std::string roundsLine(const std::vector<RoundFigures>& rounds, const std::vector<ReportKey>& keys);
