#pragma once

#include <QString>

// The catalogue server's address, host name, colon and port; read by every exchange.
// Main thread only: workers take a copy when they are made.
QString ServerAddress();
void setServerAddress(const QString& address);
