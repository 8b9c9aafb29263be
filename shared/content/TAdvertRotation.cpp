#include "content/TAdvertRotation.h"

#include "ErrorDisplay.h"
#include "content/TDataCursor.h"
#include "db/TRowSource.h"

#include <QtDebug>

TAdvertRotation::TAdvertRotation(TRowSource *adverts, TRowSource *images, QObject *parent)
    : QObject(parent), m_adverts(adverts), m_images(images)
{
    gridAdv = new TDataCursor(m_adverts, QStringLiteral("ID"), this);
    gridAdv->setObjectName(QStringLiteral("gridAdv"));
    gridAdv->OnFocusedRecordChanged = [this] { gridAdvFocusedRecordChanged(); };

    TimerAdver = new QTimer(this);
    TimerAdver->setObjectName(QStringLiteral("TimerAdver"));
    TimerAdver->setInterval(m_interval);
    connect(TimerAdver, &QTimer::timeout, this, &TAdvertRotation::TimerAdverTick);
}

void TAdvertRotation::LoadAdverts()
{
    m_adverts->setParam(QStringLiteral("M_ID"), m_memberId);
    m_adverts->Refresh(); // opens it too: one read
    setTimerEnabled(true);
}

void TAdvertRotation::gridAdvFocusedRecordChanged()
{
    if (!gridAdv->HasCurrent()) {
        emit ImageLoaded({}); // nothing assigned any more: nothing to show
        return;
    }
    setTimerInterval(gridAdv->AsInteger(QStringLiteral("A_DURATION")) * 1000);
    m_images->setParam(QStringLiteral("R_ID"), gridAdv->AsInteger(QStringLiteral("ADVER_ID")));
    m_images->Refresh(); // opens it too: one read
    QByteArray data;
    if (m_images->recordCount() > 0) {
        m_images->first();
        data = m_images->asBlob(QStringLiteral("IMAGE_DATA"));
    }
    emit ImageLoaded(data);
}

void TAdvertRotation::TimerAdverTimer()
{
    if (gridAdv->IsAtEnd())
        gridAdv->First(); // the advert that is current already: nothing changes
    else
        gridAdv->Next();
}

void TAdvertRotation::TimerAdverTick()
{
    // While the server is out every tick fails alike: the first failure of a run is
    // reported, the rest go to the log until a tick goes through again.
    try {
        TimerAdverTimer();
        m_failing = false;
    } catch (const std::exception &e) {
        const QString text = ErrorDisplay::MessageOf(e);
        if (m_failing)
            qWarning().noquote() << text;
        else
            ErrorDisplay::Report(text);
        m_failing = true;
    }
}

void TAdvertRotation::UniAlerterAdverEvent()
{
    const bool hadRow = gridAdv->HasCurrent();
    const int id = hadRow ? gridAdv->AsInteger(QStringLiteral("ID")) : 0;
    m_adverts->Refresh();
    if (hadRow)
        gridAdv->Locate(QStringLiteral("ID"), id);
}

void TAdvertRotation::setTimerEnabled(bool enabled)
{
    m_enabled = enabled;
    applyTimer();
}

void TAdvertRotation::setTimerInterval(int ms)
{
    // Only a different interval starts the countdown again, so each advert keeps its time.
    if (ms == m_interval)
        return;
    m_interval = ms;
    if (ms > 0)
        TimerAdver->setInterval(ms);
    if (TimerAdver->isActive())
        TimerAdver->stop();
    applyTimer();
}

void TAdvertRotation::applyTimer()
{
    const bool run = m_enabled && m_interval > 0;
    if (run && !TimerAdver->isActive())
        TimerAdver->start();
    else if (!run)
        TimerAdver->stop();
}
