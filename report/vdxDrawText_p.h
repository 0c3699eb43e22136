// Arithmetic shared by the layout's wrapping and drawing halves.
#pragma once
#include "platform/Rounding.h"

#include <mutex>

namespace vdxdt {

// Half to even, as all layout arithmetic rounds.
inline int Round(double v) { return RoundInt(v); }
inline int Trunc(double v) { return TruncInt(v); }

constexpr double kPi = 3.14159265358979323846;

class CanvasLock {
public:
    explicit CanvasLock(std::recursive_mutex &m) : m_m(m) { m_m.lock(); }
    ~CanvasLock() { m_m.unlock(); }
    CanvasLock(const CanvasLock &) = delete;
    CanvasLock &operator=(const CanvasLock &) = delete;

private:
    std::recursive_mutex &m_m;
};

} // namespace vdxdt
