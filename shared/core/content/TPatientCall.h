#pragma once
// A patient call on the TV display: on the call event the clinic's pending calls are read,
// the first one is shown in the banner with the video turned down and spoken, and the
// pending calls are cleared; the banner goes once its seconds have passed. The window only
// draws what the signals say.
#include "core/content/TCallBannerTiming.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QTimer;
class TRowSource;

class TPatientCall : public QObject
{
    Q_OBJECT
public:
    // calls: RESERVE_CALL_SEL; clear: RESERVE_CALL_DEL.
    TPatientCall(TRowSource *calls, TRowSource *clear, QObject *parent = nullptr);

    TCallBannerTiming CallTiming; // FStartIdle and MessageTime
    QString CallMessage;
    QTimer *TimerCaller = nullptr; // 1000 ms while the banner shows

    // The clinic whose calls are announced.
    void SetMemberId(int32_t memberId) { m_memberId = memberId; }
    // The banner shows the name masked (NamePrivacy); the voice says the call without it.
    void SetNamePrivacy(bool maskName, bool speakName)
    {
        m_maskName = maskName;
        m_speakName = speakName;
    }
    // The banner's clock (32-bit milliseconds that wrap).
    void SetTickSource(std::function<uint32_t()> tick) { m_tick = std::move(tick); }

    // Failures of the announcement are swallowed; the pending calls are cleared all the
    // same, and only a failure of that clearing is emitted (errorOccurred).
    void ShowPatientCall();
    void TimerCallerTimer();

signals:
    void BannerShown(const QString &message);
    void BannerHidden();
    void VolumeChanged(int volume);
    void SpeakRequested(const QString &message);
    // A fault this object caught in a handler of its own; the program tells a person of it
    // (a box at the desk, the log on an unattended screen).
    void errorOccurred(const QString &text);

private:
    void announce();
    void clearPendingCalls();

    TRowSource *m_calls;
    TRowSource *m_clear;
    int32_t m_memberId = 0;
    bool m_maskName = false;
    bool m_speakName = true;
    std::function<uint32_t()> m_tick;
};
