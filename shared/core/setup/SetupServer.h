#pragma once
// What the registration needs of the server and of the PC, as narrow interfaces: the
// server's side is TSetupServer, the PC's side RegistryIdentityStore and PcConnectionFile;
// tests give their own.
#include "core/OrvixError.h"
#include "core/db/ConnectionSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

struct SetupCompany
{
    int32_t id = 0;
    QString name;
};

// The hospital account that a hospital key names.
struct HospitalAccount
{
    int32_t id = 0;
    QString compName;
    int32_t approved = 0;
    int64_t memberUid = 0;
};

// The clinic's own database login, its password sealed with the hospital key.
struct SealedLogin
{
    QString loginName;
    QString seal;
};

// The server refuses to check any more keys from this PC for a while; the message is the
// server's own text.
class KeyTriesExhausted : public OrvixError
{
public:
    using OrvixError::OrvixError;
};

// One PC's user record and the record of its installation.
struct PcRegistration
{
    int32_t memberId = 0;
    QString clientName;
    int32_t clientKind = 1;
    QString compName;
    int64_t userUid = 0;
    QDateTime setupDate;
    int32_t setupCompany = 1;
    QString worker;
};

class SetupServer
{
public:
    virtual ~SetupServer() = default;
    // Where the server is: host, port, path and timeout, without the setup's own login.
    virtual ConnectionSettings Address() const = 0;
    virtual QList<SetupCompany> Companies() = 0;
    // Throws KeyTriesExhausted when the server checks no more keys for now.
    virtual std::optional<HospitalAccount> FindAccount(int64_t hospitalKey) = 0;
    virtual bool UserUidTaken(int64_t userUid) = 0;
    // Only after FindAccount found the key on this connection; nothing when the clinic has
    // no login it may use.
    virtual std::optional<SealedLogin> ClinicLogin(int64_t hospitalKey) = 0;
    // The user record and the installation record, both or neither.
    virtual void RegisterPc(const PcRegistration &pc) = 0;
};

// The PC's identity that the desk client and the chair player read at start; empty texts
// where the PC has none.
struct StoredIdentity
{
    QString memberId;
    QString userId;
};

class IdentityStore
{
public:
    virtual ~IdentityStore() = default;
    virtual StoredIdentity Read() = 0;
    virtual void Write(const QString &memberId, const QString &userId) = 0;
};

// The PC's connection file, which the desk client and the chair player connect with.
class ConnectionFileStore
{
public:
    virtual ~ConnectionFileStore() = default;
    // The file's bytes as they are; nothing when there is no file.
    virtual std::optional<QByteArray> Read() = 0;
    virtual void Write(const ConnectionSettings &settings) = 0;
    // Puts the bytes back as they were, or removes the file when there were none.
    virtual void Restore(const std::optional<QByteArray> &previous) = 0;
};
