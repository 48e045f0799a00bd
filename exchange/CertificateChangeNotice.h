#pragma once

#include "TrustOnFirstUse.h"

// Asks the user whether the new certificate of a server is to be trusted, with both
// fingerprints; yes replaces the pinned one. Main thread. True when the user accepted it.
//
// tellOnce: for the background exchanges, which meet the refusal again and again: the user is
// asked once per new fingerprint and run of the program. A refusal is not remembered beyond
// that, so that a certificate declined by mistake can be accepted at the next start.
// lead: a text shown first (the wizard's error text).
bool askToTrustNewCertificate(const CertificateChange& change, const QString& lead = {});
bool tellOnceOfNewCertificate(const CertificateChange& change);
// Forgets which new certificates the user was asked about (tests).
void forgetCertificateNotices();
