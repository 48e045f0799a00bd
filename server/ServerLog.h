#pragma once

#include <QLoggingCategory>

// The server logs to stderr, one line per event; never a password.
Q_DECLARE_LOGGING_CATEGORY(serverLog)
