/*
 * Turns one level reading into bar heights and an opacity, with a moving sine wave shaping the
 * bars.
 */
#include "ui/capture/recording/levelbars.h"

#include <algorithm>
#include <cmath>

LevelBars LevelBars::compute(double level, bool paused, qint64 nowMs)
{
    const double r = std::min(level / FullScaleLevel, 1.0);
    LevelBars bars;
    bars.opacity = 0.35 + 0.45 * r;
    bars.heights.reserve(Count);
    for (int n = 0; n < Count; ++n) {
        if (paused) {
            bars.heights.append(MinHeight);
            continue;
        }
        // w spans 0.2 to 1.0 and drifts with time, so at full scale a bar is 4.4 to 22 px.
        const double w = 0.4 * std::sin((n + 0.003 * double(nowMs)) * 0.7) + 0.6;
        bars.heights.append(std::max(MinHeight, MaxHeight * r * w));
    }
    return bars;
}
