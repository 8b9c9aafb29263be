#pragma once
// The advert banner's rotation: the clinic's adverts in turn, each for its own seconds,
// its picture fetched from the server when it becomes current and handed on as the
// picture file's bytes.
//
// A picture is fetched once per reading of the list and then kept: the server tells every
// change of a clinic's pictures with the list's own event, whose reload drops the kept ones,
// so the next turn brings the new picture. The rotation then costs the server nothing, and
// no turn holds the window for a round trip (the content player's item change among them).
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

    // Show: loads the list and switches the timer on.
    void LoadAdverts();
    void gridAdvFocusedRecordChanged();
    void TimerAdverTimer();
    // A tick of TimerAdver: TimerAdverTimer, with a run of failures reported once.
    void TimerAdverTick();
    void UniAlerterAdverEvent();

    // The clinic whose adverts are shown.
    void SetMemberId(int32_t memberId) { m_memberId = memberId; }

    bool TimerEnabled() const { return m_enabled; }
    int TimerInterval() const { return m_interval; }

signals:
    // The current advert's picture file as stored; empty when it has none.
    void ImageLoaded(const QByteArray &data);

private:
    void setTimerEnabled(bool enabled);
    void setTimerInterval(int ms);
    void applyTimer();
    QByteArray picture(int32_t adverId);

    TRowSource *m_adverts;
    TRowSource *m_images;
    int32_t m_memberId = 0;
    bool m_enabled = false;
    int m_interval = 5000;
    bool m_failing = false;
    int m_serverReads = 0; // pictures fetched
    QCache<int32_t, QByteArray> m_pictures; // by ADVER_ID, cost in KiB
};
