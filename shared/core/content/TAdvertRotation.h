#pragma once
// The advert banner's rotation: the clinic's adverts in turn, each for its own seconds,
// its picture handed on as the picture file's bytes.
//
// Every picture of the list is fetched right after the list is read (at a show, or on the
// list's own event, which the server posts at every change of a clinic's pictures) and then
// kept until the next reading. The turns then cost the server nothing and hold the window
// for no round trip (the content player's item change among what would wait). At a show,
// before anything plays, they are fetched at once; after the event, during playback, one
// per turn of the event loop, so that what comes meanwhile (a call, an item's end) waits
// for one picture at most. A picture whose fetch failed is fetched at its turn.
#include <QByteArray>
#include <QCache>
#include <QObject>
#include <QTimer>
#include <cstdint>

class TDataCursor;
class TRowSource;

class TAdvertRotation : public QObject
{
    Q_OBJECT
public:
    // adverts: ADVERTIZE_ASSIGN_MIX_SEL; images: ADVERTIZE_DATA_SEL_IMAGE.
    TAdvertRotation(TRowSource *adverts, TRowSource *images, QObject *parent = nullptr);

    // 5000 ms and off until the first show; then each advert's seconds. An interval of 0
    // holds the timer still, as long as it lasts.
    QTimer *TimerAdver = nullptr;
    TDataCursor *gridAdv = nullptr;

    // Show: loads the list and its pictures and switches the timer on.
    void LoadAdverts();
    void gridAdvFocusedRecordChanged();
    void TimerAdverTimer();
    // A tick of TimerAdver: TimerAdverTimer, with a run of failures reported once.
    void TimerAdverTick();
    void UniAlerterAdverEvent();

    // The clinic whose adverts are shown.
    void SetMemberId(int32_t memberId) { m_memberId = memberId; }

    bool TimerEnabled() const { return m_enabled; }
    // Pictures of the list read last are still being fetched.
    bool FetchingPictures() const { return !m_toFetch.isEmpty(); }
    int TimerInterval() const { return m_interval; }

signals:
    // The current advert's picture file as stored; empty when it has none.
    void ImageLoaded(const QByteArray &data);
    // A fault this object caught in a handler of its own; the program tells a person of it
    // (a box at the desk, the log on an unattended screen).
    void errorOccurred(const QString &text);

private:
    void setTimerEnabled(bool enabled);
    void setTimerInterval(int ms);
    void applyTimer();
    QByteArray picture(int32_t adverId);
    void dropPictures();
    void queueListedPictures();
    bool fetchOneListed(); // whether more are left
    void fetchNextListed();

    TRowSource *m_adverts;
    TRowSource *m_images;
    int32_t m_memberId = 0;
    bool m_enabled = false;
    int m_interval = 5000;
    bool m_failing = false;
    int m_serverReads = 0;                  // pictures fetched
    QCache<int32_t, QByteArray> m_pictures; // by ADVER_ID, cost in KiB
    QList<int32_t> m_toFetch;               // the list's pictures not fetched yet
    QTimer *m_fetchNext = nullptr;
};
