#pragma once
// The data module: the program's one server connection, every stored procedure it
// declares, their data sources, and the PC's identity resolved at creation.
#include "core/db/ProcedureCatalog.h"
#include "core/db/TDataSource.h"
#include "core/db/TMemTable.h"
#include "core/db/TStoredProc.h"
#include "core/db/TUniConnection.h"

#include <QHash>
#include <QObject>
#include <memory>

class TDataModule1 : public QObject
{
    Q_OBJECT
public:
    // Connects while it is created (an unreachable server throws OrvixError, which ends
    // the start-up), then resolves the identity in DataModuleCreate.
    TDataModule1(ProgramKind program, const ConnectionSettings &settings,
                 QObject *parent = nullptr);
    ~TDataModule1() override;

    // Why the identity was not resolved at creation (the PC not registered or approved, or
    // the reading's error); empty when it was. The program tells a person of it; creation
    // completes all the same, with the member ID it had.
    const QString &StartMessage() const { return m_startMessage; }

    ProgramKind program() const { return m_program; }

    // The newest version text the server holds for this program; empty without one.
    QString GetServerVersion();
    void UpdateLoginInfo();
    void UpdateLogOutInfo();
    // The same without waiting, for a window thread: they go out in their turn, a failure
    // comes to failed (the connection still sends a log-out asked for as it closes).
    void PostLoginInfo(TRowSource::Failed failed = {}, TRowSource::Done done = {},
                       QObject *context = nullptr);
    void PostLogOutInfo(TRowSource::Failed failed = {});

    // Procedure objects by name (nullptr when this program does not declare it), and
    // their data sources ds_<name>.
    TStoredProc *proc(const QString &name) const;
    TDataSource *dataSource(const QString &name) const;

    TUniConnection *UniConnection1 = nullptr;

    TStoredProc *MEMBER_SEL_GUID = nullptr;
    TStoredProc *UPDATE_FILE_SEL_VERSION = nullptr;
    TStoredProc *LOGIN_USER_UPD = nullptr;
    TStoredProc *LOGIN_USER_LOGOUT = nullptr;
    TStoredProc *UPDATE_FILE_SEL = nullptr;
    TStoredProc *CONTENTS_ASSIGNED_SEL = nullptr;
    TStoredProc *SELECT_CONTENTS_BY_GROUP = nullptr;
    TStoredProc *CONTENT_PLAY_HISTORY_INS = nullptr;
    TStoredProc *BENCH_CONTENTS_ASSIGNED_SEL = nullptr;
    TStoredProc *RESERVE1_SEL = nullptr;
    TStoredProc *RESERVE2_SEL = nullptr;
    TStoredProc *RESERVE_CALL_INS = nullptr;
    TStoredProc *RESERVE_CALL_SEL = nullptr;
    TStoredProc *RESERVE_CALL_DEL = nullptr;
    TStoredProc *ADVERTIZE_ASSIGN_MIX_SEL = nullptr;
    TStoredProc *ADVERTIZE_DATA_SEL_IMAGE = nullptr;
    TStoredProc *SELECT_SCHEDULE_ASSIGNED = nullptr;

    TDataSource *ds_CONTENTS_ASSIGNED_SEL = nullptr;
    TDataSource *ds_SELECT_CONTENTS_BY_GROUP = nullptr;
    TDataSource *ds_BENCH_CONTENTS_ASSIGNED_SEL = nullptr;
    TDataSource *ds_RESERVE1_SEL = nullptr;
    TDataSource *ds_RESERVE2_SEL = nullptr;
    TDataSource *ds_RESERVE_CALL_SEL = nullptr;
    TDataSource *ds_ADVERTIZE_ASSIGN_MIX_SEL = nullptr;
    TDataSource *ds_ADVERTIZE_DATA_SEL_IMAGE = nullptr;
    TDataSource *ds_SELECT_SCHEDULE_ASSIGNED = nullptr;
    TDataSource *d_UPDATE_FILE_SEL_VERSION = nullptr;
    TDataSource *d_UPDATE_FILE_SEL = nullptr;

    // In-memory playlist: id, content_id, content_url.
    TMemTable *PLAYLIST_DATA = nullptr;
    TDataSource *ds_PLAYLIST_DATA = nullptr;

    // The registry key and values of the PC identity.
    static const QString kIdentityKey;

private:
    void createProcedures();
    void DataModuleCreate();
    // The clinic's row when this PC may act for it; else the message that says why not.
    QString identityProblem() const;
    void setLoginParams();
    void setLogOutParams();

    ProgramKind m_program;
    QString m_startMessage;
    QHash<QString, TStoredProc *> m_procs;
    QHash<QString, TDataSource *> m_sources;
};

// The program's one data module, set while it exists.
extern TDataModule1 *DataModule1;

// Messages the identity check shows.
namespace IdentityMessages {
extern const QString NotRegistered;
extern const QString AccountNotApproved;
extern const QString PcNotApproved;
} // namespace IdentityMessages
