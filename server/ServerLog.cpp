#include "ServerLog.h"

Q_LOGGING_CATEGORY(serverLog, "reelbook.server")
