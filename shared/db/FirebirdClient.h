#pragma once
// The few calls the data layer makes to Firebird's client library itself, beside Qt's
// driver: aborting a connection from another thread.
#include <QString>
#include <QVariant>

namespace FirebirdClient {

// The attachment handle inside QSqlDriver::handle() of a QIBASE connection; 0 if none.
unsigned AttachmentHandle(const QVariant &driverHandle);

// Aborts every request of the attachment (any thread): the call waiting on it returns
// with a network error and the connection is unusable afterwards.
void Abort(unsigned attachment);

} // namespace FirebirdClient
