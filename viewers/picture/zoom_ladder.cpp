#include "viewers/picture/zoom_ladder.h"

#include <cmath>

namespace tollaven {
namespace {

// 1 / zoom, made whole when it is a whole number but for rounding: 1/3 stored as a double must
// step to 1/4, not past it.
double Reciprocal(double zoom) {
    const double reciprocal = 1.0 / zoom;
    const double whole = std::round(reciprocal);
    return std::fabs(reciprocal - whole) <= reciprocal * 1e-9 ? whole : reciprocal;
}

} // namespace

double ZoomInStep(double zoom) {
    if (zoom >= 2.0)
        return std::floor(zoom) + 1.0;
    if (zoom >= 1.5)
        return 2.0;
    if (zoom >= 1.0)
        return 1.5;
    if (zoom >= 0.75)
        return 1.0;
    if (zoom >= 0.5)
        return 0.75;
    return 1.0 / (std::floor(Reciprocal(zoom)) - 1.0);
}

double ZoomOutStep(double zoom) {
    if (zoom >= 3.0)
        return std::floor(zoom) - 1.0;
    if (zoom >= 2.0)
        return 1.5;
    if (zoom >= 1.5)
        return 1.0;
    if (zoom >= 1.0)
        return 0.75;
    if (zoom >= 0.75)
        return 0.5;
    if (zoom >= 0.5)
        return 1.0 / 3.0;
    return 1.0 / (std::ceil(Reciprocal(zoom)) + 1.0);
}

} // namespace tollaven
