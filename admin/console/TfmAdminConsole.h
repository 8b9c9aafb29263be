#pragma once
// The maker's windowed console: clinics and their PCs, every clinic's PCs at a glance, and
// the update packages. Its work runs on the maker's connection on a thread of its own
// (TMakerWorker); the lists of PCs are read again every 30 s.
#include "core/db/ConnectionSettings.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>

class QLabel;
class QTabWidget;
class TMakerWorker;

namespace admin {

class TClinicsPage;
class TOverviewPage;
class TUpdatesPage;

class TfmAdminConsole : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmAdminConsole(ConnectionSettings settings, QWidget *parent = nullptr);
    ~TfmAdminConsole() override;

    TMakerWorker &Worker() { return *m_worker; }
    TClinicsPage *Clinics() const { return m_clinics; }
    TOverviewPage *Overview() const { return m_overview; }
    TUpdatesPage *Updates() const { return m_updates; }

    // Reads every list again.
    void Refresh();
    // The system asked the program to end: it ends as the window's close does.
    void EndSession();

private:
    void ShowMessage(const QString &text, bool failure);

    // Declared first: gone (its tasks ended) before the pages its answers reach.
    std::unique_ptr<TMakerWorker> m_worker;
    QTabWidget *m_tabs = nullptr;
    TClinicsPage *m_clinics = nullptr;
    TOverviewPage *m_overview = nullptr;
    TUpdatesPage *m_updates = nullptr;
    QLabel *m_message = nullptr;
    QTimer m_presence;
};

} // namespace admin
