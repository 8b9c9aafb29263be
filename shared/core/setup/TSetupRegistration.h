#pragma once
// The installation's server and PC side: the hospital key is checked first, then the
// clinic's own login is fetched and opened with the key, the PC gets its identity and its
// connection file with that login, and then the PC is registered with its account.
// Whatever fails leaves nothing behind (the PC's previous identity and connection file are
// put back) and says why in Korean.
#include "core/setup/SetupServer.h"

struct SetupEntry
{
    QString clientName;
    int32_t clientKind = 1;
    int32_t company = 1;
    QString worker;
    QString memberKey;
};

struct SetupOutcome
{
    bool registered = false;
    QString message; // for the user when not registered
    int64_t userUid = 0;
};

namespace SetupMessages {
extern const QString NoName;
extern const QString KeyNotNumber;
extern const QString UnknownKey;
extern const QString NotApproved;
extern const QString NoFreeUid;
extern const QString NoClinicLogin;
extern const QString SealNotOpened;
extern const QString ServerFailed;         // followed by the server's text
extern const QString IdentityFailed;       // followed by the system's text
extern const QString ConnectionFileFailed; // followed by the system's text
} // namespace SetupMessages

class TSetupRegistration
{
public:
    TSetupRegistration(SetupServer &server, IdentityStore &identity,
                       ConnectionFileStore &connectionFile);

    // now: the one clock reading for the user UID and the installation date.
    SetupOutcome Run(const SetupEntry &entry, const QDateTime &now);

    // How many numbers after the first the UID may move on to when the server knows it.
    static constexpr int kMaxUidSteps = 1000;

private:
    // What the server says before anything is written: the PC's record and the
    // connection settings it is to keep; nothing, with out.message set, when it refuses.
    struct Checked
    {
        PcRegistration pc;
        ConnectionSettings connection;
    };
    std::optional<Checked> Check(int64_t key, const SetupEntry &entry, const QDateTime &now,
                                 SetupOutcome &out);
    std::optional<int64_t> FreeUserUid(int64_t first);
    void RestoreIdentity(const StoredIdentity &previous);
    void RestoreConnectionFile(const std::optional<QByteArray> &previous);

    SetupServer &m_server;
    IdentityStore &m_identity;
    ConnectionFileStore &m_connectionFile;
};
