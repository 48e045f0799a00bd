#pragma once

#include <QString>

#include <ibase.h>

// The engine's messages for a failed call, joined as the driver joins them.
QString engineStatusText(const ISC_STATUS* status);
