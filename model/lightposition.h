#pragma once

// Where a light sits: x and y on the map plane (the light simulation places
// lights by them), z and an orientation quaternion q0..q3 that are stored,
// copied and written to the map file unchanged.
struct LightPosition
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double q0 = 0.0;
    double q1 = 0.0;
    double q2 = 0.0;
    double q3 = 1.0;

    bool operator==(const LightPosition &other) const = default;
};
