#pragma once
// The test process on a network of its own (Linux, as root): its loopback can drop every
// packet without a trace, as a hung router does, which a relay in user space cannot do
// (the system answers TCP's keep-alive probes for it). The tests' relay listens there and
// reaches the server on the machine's own network.
#include <QString>

namespace PrivateNetwork {

// Moves the calling thread, and the threads it starts later, to a new network with its
// loopback up. Call before any other thread starts. False, with the reason, where the
// system does not allow it.
bool Enter(QString *why);

// The machine's own network, for the relay's connections to the server; -1 before Enter.
int MachineNetwork();

// Drops every packet on the private loopback (true) or lets them pass again (false).
void DropAll(bool drop);

} // namespace PrivateNetwork
