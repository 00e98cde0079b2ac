#pragma once

#include <QList>
#include <QtGlobal>

// The recording control's 16 level bars for one level reading at one moment.
struct LevelBars
{
    static constexpr int Count = 16;
    static constexpr double FullScaleLevel = 60.0;
    static constexpr double MaxHeight = 22.0;
    static constexpr double MinHeight = 3.0;

    QList<qreal> heights; // px
    qreal opacity = 0.35; // of the accent red

    [[nodiscard]] static LevelBars compute(double level, bool paused, qint64 nowMs);
};
