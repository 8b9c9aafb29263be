#pragma once
// The setup dialog: registers this PC with its clinic and starts the installation package
// for its role from the program's own folder.
#include <QDialog>
#include <functional>
#include <memory>

class ConnectionFileStore;
class IdentityStore;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class SetupServer;

namespace setup {

class TfmSetup : public QDialog
{
    Q_OBJECT
public:
    // Connects to the server with the setup program's own connection settings (the
    // enrolment login); throws OrvixError when they are wrong or the server cannot be reached.
    explicit TfmSetup(QWidget *parent = nullptr);
    // The same over a given server, identity store and connection file, which must outlive
    // the dialog.
    TfmSetup(SetupServer *server, IdentityStore *identity, ConnectionFileStore *connectionFile,
             QWidget *parent = nullptr);
    ~TfmSetup() override;

    static constexpr int ClientWidth = 420;
    static constexpr int ClientHeight = 288;

    QGroupBox *cxGroupBox1 = nullptr;
    QLineEdit *CLIENT_NAME = nullptr;
    QComboBox *CLIENT_KIND = nullptr;
    QComboBox *COMPANY = nullptr;
    QLineEdit *WORKER = nullptr;
    QLineEdit *MEMBER_KEY = nullptr;
    QPushButton *btnRun = nullptr;

    // The folder of the running program, with the trailing separator; set on show.
    QString gsDefaultFolder;

    void FormShow();
    void CLIENT_NAMEExit();
    void btnRunClick();

    // The package file for a role: the client's for role 1, the chair's for any other.
    QString PackagePath(int clientKind) const;

    // The last step: ends every process of this program's file name. Tests replace it.
    std::function<void()> Terminate;

    // The system asks the program to end: stop waiting for a package and leave the loop.
    void TerminationRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLayout();
    void SetBusy(bool busy);

    std::unique_ptr<SetupServer> m_ownServer;
    std::unique_ptr<IdentityStore> m_ownIdentity;
    std::unique_ptr<ConnectionFileStore> m_ownConnectionFile;
    SetupServer *m_server = nullptr;
    IdentityStore *m_identity = nullptr;
    ConnectionFileStore *m_connectionFile = nullptr;
    bool m_busy = false;
    bool m_quitting = false;
};

} // namespace setup
