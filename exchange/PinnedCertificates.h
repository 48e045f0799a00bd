#pragma once

#include <QString>

// The certificate trusted for each catalogue server address, kept in the settings as its
// SHA-256 fingerprint ("AB:CD:..."). Addresses are compared without regard to the case of the
// host name. Main thread only.
namespace PinnedCertificates {
// Empty when none is trusted yet.
QString pinned(const QString& serverAddress);
// Trusts `fingerprint` from now on, in place of any other.
void pin(const QString& serverAddress, const QString& fingerprint);
// The form of the address the pins are kept under.
QString key(const QString& serverAddress);
} // namespace PinnedCertificates
