/*
 * Holds one instance of each dimming curve, built in id order, and answers lookups by id.
 */
#include "curveregistry.h"

#include "gammacurvetungsten.h"
#include "gammacurvezvnormal.h"

CurveRegistry &CurveRegistry::instance()
{
    static CurveRegistry registry;
    return registry;
}

CurveRegistry::CurveRegistry()
{
    // Push order must match CurveId: slot 0 linear, 1 normal, 2 tungsten.
    m_curves.push_back(std::make_unique<Curve>());
    m_curves.push_back(std::make_unique<GammaCurveZVNormal>());
    m_curves.push_back(std::make_unique<GammaCurveTungsten>());
}

const Curve &CurveRegistry::curve(int id) const
{
    // Negative ids, ids past the end and empty slots all fall back to the linear curve.
    if (id < 0 || size_t(id) >= m_curves.size() || !m_curves[size_t(id)])
        return *m_curves[Linear];
    return *m_curves[size_t(id)];
}
