#pragma once
// A small bar chart of a report's totals (plays per day, calls per hour), drawn by hand: one
// bar a key, its count above it, the key below.
#include "core/admin/TActivityReport.h"

#include <QWidget>

namespace admin {

class TBarChart : public QWidget
{
    Q_OBJECT
public:
    explicit TBarChart(QWidget *parent = nullptr);

    void SetBars(const QString &title, const QList<TActivityReport::Total> &bars);
    const QList<TActivityReport::Total> &Bars() const { return m_bars; }
    QString Title() const { return m_title; }

    QSize sizeHint() const override { return {360, 220}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QList<TActivityReport::Total> m_bars;
};

} // namespace admin
