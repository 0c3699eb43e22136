// Rounding to int as all of the system's arithmetic does it: halves to even
// (the default floating-point rounding mode), cutting toward zero for Trunc.
// NaN gives 0 and values stop at +-1e9, so no conversion overflows int.
#pragma once
#include <algorithm>
#include <cmath>

inline int RoundInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::nearbyint(v), -1e9, 1e9));
}

inline int TruncInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::trunc(v), -1e9, 1e9));
}
