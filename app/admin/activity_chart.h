#pragma once

// The dashboard's Game Activity chart. It is drawn by Qt Charts, which brings Qt's
// OpenGL libraries with it, so it lives in a library of its own beside the program
// (activity_chart_module.cpp), opened the first time a dashboard builds its chart: the
// program does not map them, nor resolve their thousands of symbols, before then.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace app {

// The chart as the library makes it. widget() is the chart itself, owned by the Qt
// parent it is given.
class ActivityChartPart {
public:
    virtual ~ActivityChartPart() = default;
    virtual QWidget* widget() = 0;
    virtual void setColours(const QColor& line, const QColor& area, const QColor& labels) = 0;
};

// One straight line over its area through `points`; `days` label the whole x values
// from 0, and the y axis is labelled at every second whole value.
struct ActivityChartData {
    std::vector<QPointF> points;
    QStringList days;
    QFont labelsFont;
};

// The library's entry and its type. Both sides come from the same build.
inline constexpr const char* kActivityChartEntry = "zorvanta_create_activity_chart";
using ActivityChartEntry = ActivityChartPart* (*)(const ActivityChartData& data);

// The entry of the library beside the running program, opened once; null when it cannot
// be, with the reason in `whyNot`.
ActivityChartEntry activityChartEntry(QString& whyNot);

}  // namespace app
