#pragma once
// The few calls the data layer makes to Firebird's client library itself, beside Qt's
// driver: aborting a connection from another thread and a bounded trial log-in.
#include "db/ConnectionSettings.h"

#include <QString>
#include <QVariant>

namespace FirebirdClient {

// The attachment handle inside QSqlDriver::handle() of a QIBASE connection; 0 if none.
unsigned AttachmentHandle(const QVariant &driverHandle);

// Aborts every request of the attachment (any thread): the call waiting on it returns
// with a network error and the connection is unusable afterwards.
void Abort(unsigned attachment);

// Logs in and out again with the connect bounded by timeoutSec. Safe on any thread.
// Returns the server's message, or an empty string when the server answered.
QString Probe(const ConnectionSettings &settings, int timeoutSec);

} // namespace FirebirdClient
