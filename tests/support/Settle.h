#pragma once
// Lets a connection's database thread answer everything asked of it so far, and the requests
// those answers make in turn, and delivers the answers, as a window's event loop would: a
// test that acts as an operator then sees what the window shows once the server has answered.
#include "core/db/TUniConnection.h"

#include <QCoreApplication>

inline void Settle(TUniConnection *connection, int rounds = 6)
{
    for (int i = 0; connection && i < rounds; ++i) {
        connection->waitForQueued();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
