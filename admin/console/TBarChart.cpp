/*
 * Scales a row of bars to the largest count and paints it under a title. SetBars keeps the data
 * and asks for a repaint; paintEvent then derives the layout afresh from the current size, font
 * and palette.
 */
#include "admin/console/TBarChart.h"

#include <QPainter>

#include <algorithm>

namespace admin {

TBarChart::TBarChart(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(240, 160);
}

void TBarChart::SetBars(const QString &title, const QList<TActivityReport::Total> &bars)
{
    m_title = title;
    m_bars = bars;
    update();
}

void TBarChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics = painter.fontMetrics();
    const int line = metrics.height();
    painter.setPen(palette().text().color());
    painter.drawText(QRect(0, 0, width(), line), Qt::AlignCenter, m_title);
    if (m_bars.isEmpty()) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("자료가 없습니다"));
        return;
    }
    // Room for the title and the counts above, the keys below.
    const QRect area(4, 2 * line + 2, width() - 8, height() - 4 * line - 4);
    // The dereference relies on the empty check above: for an empty list max_element returns
    // end().
    const int most = std::max_element(m_bars.begin(), m_bars.end(), [](auto &a, auto &b) {
                         return a.count < b.count;
                     })->count;
    // A double, so rounding does not add up: 7 bars over 352 pixels start the last one 301 pixels
    // in, not 300.
    const double slot = double(area.width()) / m_bars.size();
    for (int i = 0; i < m_bars.size(); ++i) {
        const TActivityReport::Total &bar = m_bars[i];
        // With a largest count of 10 and 100 pixels of height, a count of 5 gets 50; when the
        // counts are all 0 the division is skipped.
        const int barHeight = most > 0 ? int(double(area.height()) * bar.count / most) : 0;
        const int left = area.left() + int(slot * i);
        const QRect drawn(left + int(slot * 0.15), area.bottom() - barHeight, int(slot * 0.7),
                          barHeight);
        painter.fillRect(drawn, palette().highlight());
        painter.drawText(QRect(left, drawn.top() - line, int(slot), line), Qt::AlignCenter,
                         QString::number(bar.count));
        painter.drawText(QRect(left, area.bottom() + 2, int(slot), 2 * line),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, bar.key);
    }
}

} // namespace admin
