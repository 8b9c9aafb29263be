#pragma once
// Clinics of the tests' own (member IDs outside the demo's) and this PC's identity.
#include "core/UDataModule.h"
#include "core/db/ConnectionSettings.h"

#include <QString>
#include <memory>

namespace TestClinic {

// An approved clinic with its own login; with a PC, also its approved user record. Keys
// follow the member ID: MEMBER_UID id*10000+1, the user record id*100+1, its USER_UID
// id*100000+1. The login is named with the database's clinic-login prefix.
void Add(int memberId, const QString &name, bool withPc = true);
qint64 PcUserUid(int memberId);

// Removes the clinic, its login, its PC, what its desk wrote (lists, calls, log-ins) and the
// contents with IDs memberId*100 to +99.
void Remove(int memberId);

// A login of the clinic's own, made as the maker makes it (its rights, its password sealed
// with the hospital key); UseLoginOf puts it into ORVIX_DB_USER / ORVIX_DB_PASSWORD (the
// run's own login, the demo clinic's, for a clinic without one); RemoveLogin drops it.
void AddLogin(int memberId, qint64 hospitalKey);
void UseLoginOf(int memberId);
void RemoveLogin(int memberId);
// The maker's login and role: for tests of one program's windows that act for several
// clinics on one connection (the maker reaches every clinic).
void UseMakerLogin();
// The run's settings with the maker's login, for a MakerConnection of the test's own.
ConnectionSettings MakerSettings();

// This PC's identity in a private per-user store (XDG_CONFIG_HOME = configDir), and its
// clinic's login in ORVIX_DB_USER / ORVIX_DB_PASSWORD (the run's own login for a clinic
// that Add did not make).
void StoreIdentity(const QString &configDir, int memberId);

// Run before QApplication exists: libVLC and espeak-ng want a runtime folder, and the
// player an output that needs no display or sound card unless the test chose one.
void PrepareEnvironment();

// The desk client's data module, resolving the stored identity.
std::unique_ptr<TDataModule1> CreateDataModule();

} // namespace TestClinic
