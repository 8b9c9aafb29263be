#include "core/content/TAdvertRotation.h"

#include "core/OrvixError.h"
#include "core/content/TDataCursor.h"
#include "core/db/TRowSource.h"

#include <QtDebug>

namespace {

// A clinic's pictures are a few hundred KiB each; a list far beyond this is fetched turn
// by turn for what does not fit, as before.
constexpr int kKeptPicturesKiB = 64 * 1024;

} // namespace

TAdvertRotation::TAdvertRotation(TRowSource *adverts, TRowSource *images, QObject *parent)
    : QObject(parent), m_adverts(adverts), m_images(images), m_pictures(kKeptPicturesKiB)
{
    gridAdv = new TDataCursor(m_adverts, QStringLiteral("ID"), this);
    gridAdv->setObjectName(QStringLiteral("gridAdv"));
    gridAdv->OnFocusedRecordChanged = [this] { gridAdvFocusedRecordChanged(); };

    TimerAdver = new QTimer(this);
    TimerAdver->setObjectName(QStringLiteral("TimerAdver"));
    TimerAdver->setInterval(m_interval);
    connect(TimerAdver, &QTimer::timeout, this, &TAdvertRotation::TimerAdverTick);

    m_fetchNext = new QTimer(this);
    m_fetchNext->setSingleShot(true);
    m_fetchNext->setInterval(0);
    connect(m_fetchNext, &QTimer::timeout, this, &TAdvertRotation::fetchNextListed);
}

void TAdvertRotation::LoadAdverts()
{
    m_adverts->setParam(QStringLiteral("M_ID"), m_memberId);
    dropPictures();
    m_adverts->Refresh(); // opens it too: one read
    setTimerEnabled(true);
    // At a show nothing plays yet: all of them now.
    queueListedPictures();
    while (fetchOneListed()) {
    }
}

void TAdvertRotation::gridAdvFocusedRecordChanged()
{
    if (!gridAdv->HasCurrent()) {
        emit ImageLoaded({}); // nothing assigned any more: nothing to show
        return;
    }
    setTimerInterval(gridAdv->AsInteger(QStringLiteral("A_DURATION")) * 1000);
    emit ImageLoaded(picture(gridAdv->AsInteger(QStringLiteral("ADVER_ID"))));
}

QByteArray TAdvertRotation::picture(int32_t adverId)
{
    if (const QByteArray *kept = m_pictures.object(adverId))
        return *kept;
    m_images->setParam(QStringLiteral("R_ID"), adverId);
    m_images->Refresh(); // opens it too: one read
    ++m_serverReads;
    QByteArray data;
    if (m_images->recordCount() > 0) {
        m_images->first();
        data = m_images->asBlob(QStringLiteral("IMAGE_DATA"));
    }
    m_pictures.insert(adverId, new QByteArray(data), int(data.size() / 1024) + 1);
    return data;
}

void TAdvertRotation::dropPictures()
{
    // A fetch still under way is of the list read before.
    m_pictures.clear();
    m_toFetch.clear();
    m_fetchNext->stop();
}

void TAdvertRotation::queueListedPictures()
{
    // The current one was fetched as it became current.
    m_toFetch.clear();
    const int column = m_adverts->columnIndex(QStringLiteral("ADVER_ID"));
    for (const QVariantList &row : m_adverts->rows()) {
        const int32_t adverId = row.value(column).toInt();
        if (!m_pictures.contains(adverId) && !m_toFetch.contains(adverId))
            m_toFetch << adverId;
    }
}

bool TAdvertRotation::fetchOneListed()
{
    if (m_toFetch.isEmpty())
        return false;
    const int32_t adverId = m_toFetch.takeFirst();
    if (!m_pictures.contains(adverId)) { // its turn may have come first
        const qsizetype kept = m_pictures.size();
        try {
            picture(adverId);
        } catch (const std::exception &e) {
            // The rest are left to their turns, which report a failure as any turn does.
            qWarning().noquote() << MessageOf(e);
            m_toFetch.clear();
            return false;
        }
        m_failing = false; // the server answered: a failure after this is a new run
        if (m_pictures.size() <= kept)
            m_toFetch.clear(); // the store is full: the rest at their turns
    }
    return !m_toFetch.isEmpty();
}

void TAdvertRotation::fetchNextListed()
{
    if (fetchOneListed())
        m_fetchNext->start();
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
        const int reads = m_serverReads;
        TimerAdverTimer();
        if (m_serverReads != reads) // a kept picture tells nothing of the server
            m_failing = false;
    } catch (const std::exception &e) {
        const QString text = MessageOf(e);
        if (m_failing)
            qWarning().noquote() << text;
        else
            emit errorOccurred(text);
        m_failing = true;
    }
}

void TAdvertRotation::UniAlerterAdverEvent()
{
    const bool hadRow = gridAdv->HasCurrent();
    const int id = hadRow ? gridAdv->AsInteger(QStringLiteral("ID")) : 0;
    dropPictures(); // the event may be a changed picture
    m_adverts->RefreshAsync(
        this,
        [this, hadRow, id] {
            if (hadRow)
                gridAdv->Locate(QStringLiteral("ID"), id);
            queueListedPictures();
            if (!m_toFetch.isEmpty())
                m_fetchNext->start();
        },
        [this](const DbFault &fault) { emit errorOccurred(fault.text); });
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
