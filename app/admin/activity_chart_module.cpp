// The Qt Charts side of the Game Activity chart (activity_chart.h): a library of its
// own that only the dashboard opens.

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>

#include <algorithm>
#include <cmath>

#include "admin/activity_chart.h"

namespace {

// A straight 3-wide line over its area, no points, grid or border; integer labels on
// the left, the day names under it.
class Chart final : public QChartView, public app::ActivityChartPart {
public:
    explicit Chart(const app::ActivityChartData& data) {
        setFrameShape(QFrame::NoFrame);
        setRenderHint(QPainter::Antialiasing);
        setStyleSheet(QStringLiteral("background: transparent;"));

        auto* chart = new QChart;
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setPlotAreaBackgroundVisible(false);
        chart->setMargins(QMargins(4, 8, 8, 0));
        chart->setBackgroundRoundness(0);

        line_ = new QLineSeries;
        auto* upper = new QLineSeries;
        double top = 0;
        for (const QPointF& p : data.points) {
            line_->append(p);
            upper->append(p);
            top = std::max(top, p.y());
        }
        area_ = new QAreaSeries(upper);
        upper->setParent(area_);  // the area series does not take its boundary line over
        area_->setPen(Qt::NoPen);
        chart->addSeries(area_);
        chart->addSeries(line_);

        days_ = new QCategoryAxis;
        days_->setStartValue(-1);
        for (int i = 0; i < data.days.size(); ++i) days_->append(data.days[i], i);
        days_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        days_->setRange(0, std::max(1, static_cast<int>(data.days.size()) - 1));
        // Integer labels at every second whole value (the integer part of the value at
        // each tick); a label on every value would leave each too little height.
        const int highest = static_cast<int>(std::ceil(top));
        values_ = new QCategoryAxis;
        values_->setStartValue(-2);
        for (int v = 0; v < highest; v += 2) values_->append(QString::number(v), v);
        values_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        values_->setRange(0, highest);
        for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(days_), static_cast<QAbstractAxis*>(values_)}) {
            axis->setLabelsFont(data.labelsFont);
            axis->setGridLineVisible(false);
            axis->setMinorGridLineVisible(false);
            axis->setLinePen(Qt::NoPen);
        }
        chart->addAxis(days_, Qt::AlignBottom);
        chart->addAxis(values_, Qt::AlignLeft);
        for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(area_), static_cast<QAbstractSeries*>(line_)}) {
            series->attachAxis(days_);
            series->attachAxis(values_);
        }
        QChart* builtIn = QChartView::chart();  // the empty chart the view made for itself
        setChart(chart);
        delete builtIn;  // setChart hands the previous chart back, it does not delete it
    }

    QWidget* widget() override { return this; }

    void setColours(const QColor& line, const QColor& area, const QColor& labels) override {
        line_->setPen(QPen(line, 3));
        area_->setBrush(area);
        days_->setLabelsColor(labels);
        values_->setLabelsColor(labels);
    }

private:
    QLineSeries* line_;
    QAreaSeries* area_;
    QCategoryAxis* days_;
    QCategoryAxis* values_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) app::ActivityChartPart* zorvanta_create_activity_chart(
    const app::ActivityChartData& data) {
    return new Chart(data);
}
