#pragma once
// What the TV display tests share: two clinics of their own on the test server, the desk
// PC's identity for the first, the data module, and a speech output that keeps the audio.
#include "Settle.h"
#include "TestClinic.h"
#include "TestDatabase.h"
#include "core/GlobalVars.h"
#include "core/UDataModule.h"
#include "core/speech/SpeechOutput.h"
#include "media/ErrorDisplay.h"

#include <QDir>
#include <QMutex>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace DisplayFixture {

inline const int kClinic = 9301;
inline const int kOtherClinic = 9302;
inline const QString kClinicName = QStringLiteral("화면 테스트 의원");

using TestClinic::PrepareEnvironment;

inline void DropClinics()
{
    TestDatabase::exec("DELETE FROM MEMBER WHERE ID BETWEEN 9301 AND 9302");
}

// The two clinics with one approved desk PC each, and this PC's identity set to the first.
inline void CreateClinics(const QString &configDir)
{
    DropClinics();
    TestClinic::Add(kClinic, kClinicName);
    TestClinic::Add(kOtherClinic, QStringLiteral("다른 의원"));
    TestClinic::StoreIdentity(configDir, kClinic);
}

using TestClinic::CreateDataModule;

// Stores a call the way the desk does. Several messages go in one transaction, so the
// server posts one event for all of them.
inline void StoreCalls(int clinic, const QStringList &messages)
{
    QString block = "EXECUTE BLOCK AS BEGIN ";
    for (QString m : messages) {
        m.replace("'", "''");
        block +=
            QStringLiteral("EXECUTE PROCEDURE RESERVE_CALL_INS(%1, '%2'); ").arg(clinic).arg(m);
    }
    block += "END";
    TestDatabase::exec(block);
}

// Once the program's own statements asked so far have gone (they go without waiting).
inline int PendingCalls(int clinic)
{
    if (DataModule1)
        Settle(DataModule1->UniConnection1);
    return TestDatabase::scalar("SELECT COUNT(*) FROM RESERVE_CALL WHERE MEMBER_ID = ?", {clinic})
        .toInt();
}

// Keeps what would have been played.
class CaptureOutput : public ISpeechOutput
{
public:
    void Play(const SpeechAudio &audio) override
    {
        QMutexLocker lock(&m_mutex);
        m_played << audio;
    }
    void Stop() override
    {
        QMutexLocker lock(&m_mutex);
        ++m_stops;
    }
    QList<SpeechAudio> played() const
    {
        QMutexLocker lock(&m_mutex);
        return m_played;
    }
    int stops() const
    {
        QMutexLocker lock(&m_mutex);
        return m_stops;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_played.clear();
        m_stops = 0;
    }

private:
    mutable QMutex m_mutex;
    QList<SpeechAudio> m_played;
    int m_stops = 0;
};

} // namespace DisplayFixture
