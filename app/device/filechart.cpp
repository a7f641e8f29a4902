#include "filechart.h"

#include "localization.h"
#include "zoommodel.h"

#include <cmath>

namespace {

constexpr double kDefaultWidth = 600;

} // namespace

FileChart::FileChart(ChartOptions options, const ChartTheme &theme, double height)
    : m_chart(std::move(options), theme)
{
    m_chart.setSize({kDefaultWidth, height});
}

void FileChart::showView(const ZoomModel &model)
{
    m_chart.setXRange(model.viewMin(), model.viewMax());
}

void FileChart::showWhole()
{
    const ZoomBounds b = bounds();
    m_chart.setXRange(b.lo, b.hi);
}

QString FileChart::numberedRangeLabel(double min, double max, qsizetype count)
{
    return translate(QStringLiteral("bscan.shown"), {{QStringLiteral("from"), qint64(std::ceil(min - 1e-9))},
                                                     {QStringLiteral("to"), qint64(std::floor(max + 1e-9))},
                                                     {QStringLiteral("n"), qint64(count)}});
}

bool FileChart::nearTop(double y, double distance) const
{
    return m_chart.yToPixel(y) - m_chart.plotArea().top() < distance;
}
