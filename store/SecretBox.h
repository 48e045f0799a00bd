#pragma once

#include <QString>

// Protects the stored account password with a random per-user key kept in a file of mode 0600
// beside the settings.
QString protectSecret(const QString& plain);
// Hands a protected value back in plain text; a value that is not protected comes back as it is.
// A protected value that cannot be opened (key lost or value damaged) comes back empty.
QString unprotectSecret(const QString& stored);
// The key file; made on first use.
QString secretKeyPath();
