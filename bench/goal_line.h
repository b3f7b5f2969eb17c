#pragma once
// The goal line a benchmark prints for the table at the end of scripts/bench.sh:
//   GOAL | <item> | <what, with unit> | <= X or >= X | <min> | <median> | <max>
// over repeated paired measurements, numbers with a point whatever the locale (Qt's application
// object takes the user's locale, so printf's %f would not do). Also how many repetitions to run:
// scripts/bench.sh --quick sets TINTARA_BENCH_QUICK=1 for fewer.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace tintara::bench {

inline bool QuickRun()
{
    const char* quick = std::getenv("TINTARA_BENCH_QUICK");
    return quick && std::strcmp(quick, "1") == 0;
}

inline int Repetitions(int full, int quick) { return QuickRun() ? quick : full; }

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `decimals` places after a point, in every locale.
inline std::string Decimal(double value, int decimals = 3)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

// The goal line of `values`; nothing measured prints the NOT MEASURED line instead.
inline void PrintGoal(int item, const std::string& what, const std::string& goal, const std::vector<double>& values,
                      std::ostream& out = std::cout)
{
    if (values.empty()) {
        out << "NOT MEASURED | " << item << " | " << what << " | no measurement" << std::endl;
        return;
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    out << "GOAL | " << item << " | " << what << " | " << goal << " | " << Decimal(*low) << " | "
        << Decimal(Median(values)) << " | " << Decimal(*high) << std::endl;
}

inline void PrintNotMeasured(int item, const std::string& what, const std::string& reason, std::ostream& out = std::cout)
{
    out << "NOT MEASURED | " << item << " | " << what << " | " << reason << std::endl;
}

} // namespace tintara::bench
