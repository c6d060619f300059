// Fuzz targets feed broken data on purpose, millions of times: the engine's report of each
// failure and every log line (a log line, a message box) would fill the disk, slow the target
// down and drown a real finding. The reports are still made and counted; nothing is shown.
#pragma once

#include <string>

#include "engine/app/log.h"
#include "platform/sys/debug.h"

inline void tsl_fuzz_quiet()
{
    qerr_flags = 0;
    qlog_set_silent(true);
    static const bool boxes_hidden = [] {
        plat::set_message_box_hook([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)boxes_hidden;
}
