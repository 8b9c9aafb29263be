#pragma once
// Median and 99th percentile of a benchmark's samples.
#include <algorithm>
#include <vector>

struct BenchStats
{
    double median;
    double p99;

    static BenchStats of(std::vector<double> samples)
    {
        std::sort(samples.begin(), samples.end());
        auto at = [&](double q) {
            return samples[std::min(samples.size() - 1, size_t(q * samples.size()))];
        };
        return {at(0.5), at(0.99)};
    }
};
