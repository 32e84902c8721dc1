#pragma once

#include "curve.h"

#include <memory>
#include <vector>

// Process-wide table of dimming curves by id: 0 linear, 1 normal gamma,
// 2 tungsten-like. Built on first use (thread-safe) and read-only after.
class CurveRegistry
{
public:
    enum CurveId { Linear = 0, Normal = 1, Tungsten = 2 };

    static CurveRegistry &instance();

    // The curve under the id; an unknown id gives the linear curve.
    const Curve &curve(int id) const;

private:
    CurveRegistry();
    Q_DISABLE_COPY(CurveRegistry)

    std::vector<std::unique_ptr<Curve>> m_curves;
};
