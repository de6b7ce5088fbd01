#pragma once

#include <cstdint>
#include <random>

namespace korva::data {

// The demo data's random numbers: std::mt19937_64 (its output is fixed by the
// C++ standard) with distributions written here, so one seed gives the same
// data with every standard library.
class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t next() { return engine_(); }
    // Uniform in [0, 1).
    double unit() { return double(engine_() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform whole number in [lo, hi] (rejection sampling, no modulo bias).
    std::int64_t between(std::int64_t lo, std::int64_t hi)
    {
        const std::uint64_t span = std::uint64_t(hi - lo) + 1;
        if (span == 0)
            return std::int64_t(engine_());
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
        std::uint64_t x;
        do {
            x = engine_();
        } while (x >= limit);
        return lo + std::int64_t(x % span);
    }
    // Uniform real in [lo, hi).
    double real(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // True with probability p.
    bool chance(double p) { return unit() < p; }
    // An index chosen by weights (all >= 0, sum > 0).
    template <class Container>
    std::size_t weighted(const Container& weights)
    {
        double total = 0;
        for (double w : weights)
            total += w;
        double r = unit() * total;
        std::size_t i = 0;
        for (double w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        return i - 1;
    }

private:
    std::mt19937_64 engine_;
};

} // namespace korva::data
