#pragma once
// Whether a content item's network address answers, for "content check": a web address
// answers a HEAD (or, where the server refuses HEAD, a GET) with 2xx or 3xx; a stream's
// server takes a connection. Waits timeoutMs at most.
#include <QString>
#include <QUrl>

namespace AddressProbe {

// Empty when it answers, else the reason in Korean.
QString Ask(const QUrl &url, int timeoutMs = 5000);

} // namespace AddressProbe
