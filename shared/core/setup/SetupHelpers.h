#pragma once
// Free helper functions of the setup program; they keep no state.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// The PC's new user UID from one reading of the local clock: the whole days since
// 1970-01-01 in seconds, plus the milliseconds since the start of the hour, since the start
// of the minute and of the second. The hour does not enter the number: it has always been
// made this way.
int64_t MakeUserUid();
int64_t MakeUserUid(const QDateTime &now);

// The hospital key as typed: a whole positive number of decimal digits (blanks around it
// allowed), else nothing.
std::optional<int64_t> ParseHospitalKey(const QString &text);

// Writes a string value of the current user's registry (keyPath like "Software\Org\App"),
// creating the key when missing. Throws OrvixError when it cannot.
void WriteRegistryString(const QString &keyPath, const QString &valueName, const QString &value);

// Starts the program file path and waits until it has ended, letting pump handle the
// windows' pending messages every 50 ms so that they stay responsive; pump returns false to
// stop waiting early (the program ends). A start that leaves no process to wait for returns
// at once. Returns why the program could not be started (the system's text, for the
// caller to show); empty once it was started.
QString ExecuteAndWait(const QString &path, const QString &parameters,
                       const std::function<bool()> &pump = {});
