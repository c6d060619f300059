// Fuzz targets feed broken data on purpose, millions of times: the engine's report of each
// failure (a log line, a message box) would fill the disk and drown a real finding. The
// reports are still made and counted; they are only not shown.
#pragma once

#include "engine/app/log.h"

inline void tsl_fuzz_quiet()
{
    qerr_flags = 0;
}
