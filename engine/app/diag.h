// The engine's millisecond clock and busy-wait, the start-up sleep self-test, the system report
// that heads every log (date and time, library build, operating system, processor, display
// modes) and the choice of a display mode for full screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/sysinfo.h"
#include "platform/sys/window.h"

struct QCpuInfo {
    char m_vendor[16]; // at most 15 characters
    char m_brand[48];  // at most 47 characters
    int32_t m_mhz;     // measured clock
    bool m_mmx;
    bool m_sse;
    bool m_sse2;
    bool m_sse3;
    bool m_sse41;
    bool m_sse42;
};

// Milliseconds of the performance counter (counter × 1000 / frequency), low 32 bits.
uint32_t qtime_get_ms();
// Spins (never sleeps) until at least a_ms milliseconds have passed; 0 or less returns at once.
void qtime_busywait_ms(int32_t a_ms);
// Sleeps until qtime_get_ms reaches a_due (less than about 24 days ahead), precisely and without
// keeping the processor busy; returns at once when that time has come already.
void qtime_sleep_until_ms(uint32_t a_due);
// Nanoseconds until qtime_get_ms reaches a_due; 0 when that time has come already.
int64_t qtime_ns_until_ms(uint32_t a_due);
// Raises the timer resolution for the program's lifetime and logs "SLEEP(%d) = %d" for
// busy-waits of 1 to 10 milliseconds.
void qtime_sleep_test();

// The system report written at the head of the log.
void qsys_report();
// The operating-system line of the report.
std::string qsys_os_name(const plat::OsInfo& a_info);
void qsys_cpu_info(QCpuInfo* a_info);
// The processor's brand text, trimmed, or "???" when the processor does not report one.
// a_out holds 48 bytes.
void qsys_cpu_brand(char* a_out);
// The measured processor clock in MHz (0 without a time-stamp counter).
int32_t qsys_cpu_mhz();
void qsys_report_cpu(const QCpuInfo& a_info);
// "[Display Settings]" and one line per display size.
void qsys_report_display();
// The lines of the display section for a list of modes (neighbouring equal sizes merged).
std::string qsys_format_display_modes(const std::vector<plat::ScreenMode>& a_modes);

// The smallest display mode of at least a_w × a_h; with a_keepaspect exactly of the aspect's
// shape, else of the aspect's orientation. a_aspect (two ints) or null for the desktop size.
// Without a qualifying mode the result is the aspect size.
void qdisplay_pick_mode(int32_t a_w, int32_t a_h, bool a_keepaspect, const int32_t* a_aspect, int32_t* a_out_w,
                        int32_t* a_out_h);
// The same choice over a given list of modes.
void qdisplay_pick_mode_from(const std::vector<plat::ScreenMode>& a_modes, int32_t a_w, int32_t a_h, bool a_keepaspect,
                             int32_t a_aw, int32_t a_ah, int32_t* a_out_w, int32_t* a_out_h);
