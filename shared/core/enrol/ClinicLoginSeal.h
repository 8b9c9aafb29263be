#pragma once
// A clinic's database password as the server keeps it: sealed with the clinic's hospital
// key, so that the server holds no password in the clear and only a PC whose installer
// typed the right key (which the enrolment checks and limits) can open it.
//
//   seal = Base64( nonce (24 bytes) | XSalsa20-Poly1305 box of the password's UTF-8 )
//   key  = BLAKE2b-256 of the hospital key's decimal text, keyed with a fixed context
#include <QString>

#include <optional>

namespace ClinicLoginSeal {

// A new seal (a fresh random nonce each time).
QString Seal(const QString &password, qint64 hospitalKey);

// The password, or nothing when the seal is malformed or made with another key.
std::optional<QString> Open(const QString &seal, qint64 hospitalKey);

// A random password for a new clinic login: 24 letters and digits.
QString NewPassword();

// A random hospital key of 18 decimal digits (no leading zero), for a new clinic.
qint64 NewHospitalKey();

} // namespace ClinicLoginSeal
