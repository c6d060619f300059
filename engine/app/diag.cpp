/*
 * Provides the engine's millisecond clock and its waits, logs a report on the system, and picks a
 * display mode for full screen. Clock readings are 32-bit and wrap, so times are compared through
 * signed differences and must lie less than 2^31 ms apart. Sleeping and asking for the time left
 * both go through due_counter, which turns a due time back into a performance counter value. The
 * report collects date, system, processor and display modes in turn, and its speed measurement
 * relies on the busy wait.
 */
#include "engine/app/diag.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/app/log.h"
#include "platform/sys/clock.h"

namespace {

// The counter frequency, read on first use.
int64_t counter_frequency()
{
    // A local static is initialised once even when threads race for it, which matters because the
    // frame-rate meter reads the clock from its own thread.
    static const int64_t frequency = plat::perf_frequency();
    return frequency;
}

std::string trim(const std::string& a_text)
{
    const char* space = " \t\r\n\v\f";
    const auto first = a_text.find_first_not_of(space);
    // Text of nothing but white space has no first character to keep, and the length computed
    // below would be meaningless.
    if (first == std::string::npos)
        return "";
    const auto last = a_text.find_last_not_of(space);
    return a_text.substr(first, last - first + 1);
}

const char* yes_no(bool a_flag)
{
    return a_flag ? "YES" : "NO";
}

} // namespace

uint32_t qtime_get_ms()
{
    const int64_t frequency = counter_frequency();
    const int64_t counter = plat::perf_counter();
    // counter × 1000 / frequency without overflowing 64 bits.
    const int64_t ms = counter / frequency * 1000 + counter % frequency * 1000 / frequency;
    // Keeps the low 32 bits, so the reading wraps after about 49.7 days. With a frequency of
    // 10,000,000, a counter of 25,000,000 gives 2 * 1000 + 500 = 2500.
    return static_cast<uint32_t>(ms);
}

void qtime_busywait_ms(int32_t a_ms)
{
    plat::begin_timer_period(1);
    if (plat::manual_clock_installed()) {
        // The manual clock only moves when told to: let the wait pass at once.
        if (a_ms > 0)
            plat::busy_wait_ms(static_cast<uint32_t>(a_ms));
    } else {
        const uint32_t start = qtime_get_ms();
        // Subtracting unsigned and then reading the result as signed stays right across a wrap,
        // and a zero or negative wait ends at once. Since start is rounded down, the real wait can
        // be up to a millisecond shorter than asked.
        while (static_cast<int32_t>(qtime_get_ms() - start) < a_ms) {
        }
    }
    plat::end_timer_period(1);
}

namespace {

// The counter now, and the first counter value at which qtime_get_ms reads a_due; false when
// that time has come already.
bool due_counter(uint32_t a_due, int64_t* a_now, int64_t* a_target)
{
    const int64_t frequency = counter_frequency();
    const int64_t counter = plat::perf_counter();
    // Kept in 64 bits, because the due time has to be placed on the full scale of the counter,
    // beyond the 32-bit wrap.
    const int64_t now_ms = counter / frequency * 1000 + counter % frequency * 1000 / frequency;
    // A due time of 4 seen at 4294967290 is 10 ms ahead, not far in the past.
    const int32_t ahead = static_cast<int32_t>(a_due - static_cast<uint32_t>(now_ms));
    if (ahead <= 0)
        return false;
    // due_ms × frequency / 1000 rounded up, split to stay within 64 bits.
    const int64_t due_ms = now_ms + ahead;
    *a_now = counter;
    *a_target = due_ms / 1000 * frequency + (due_ms % 1000 * frequency + 999) / 1000;
    // Rounding the target up keeps a sleeper from waking while the clock still reads one
    // millisecond less. With a frequency of 2500, time 1001 starts at 2502.5 ticks, so the target
    // is 2503; at 2502 the clock still reads 1000. The outputs are written only when the result is
    // true.
    return true;
}

} // namespace

void qtime_sleep_until_ms(uint32_t a_due)
{
    int64_t now = 0;
    int64_t target = 0;
    if (due_counter(a_due, &now, &target))
        plat::sleep_until_counter(target);
}

int64_t qtime_ns_until_ms(uint32_t a_due)
{
    int64_t now = 0;
    int64_t target = 0;
    if (!due_counter(a_due, &now, &target))
        return 0;
    const int64_t frequency = counter_frequency();
    const int64_t ticks = target - now;
    // Whole seconds and the remainder are scaled apart, as in qtime_get_ms, to keep the products
    // within 64 bits.
    return ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
}

void qtime_sleep_test()
{
    plat::begin_timer_period(1); // kept for the program's lifetime; the program entry ends it
    // Logs the requested wait beside the measured one for 1 to 10 ms.
    for (int32_t n = 1; n <= 10; ++n) {
        const uint32_t start = qtime_get_ms();
        qtime_busywait_ms(n);
        const uint32_t end = qtime_get_ms();
        qlog_printf("SLEEP(%d) = %d\n", n, static_cast<int32_t>(end - start));
    }
}

void qsys_report()
{
    char date[32] = "";
    char time_text[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(time_text, sizeof time_text, "%H:%M:%S", &local);

    qlog_puts("[Date Time]\n");
    qlog_indent();
    qlog_printf("%s-%s\n", date, time_text);
    qlog_unindent();

    qlog_puts("[Library]\n");
    qlog_indent();
    qlog_printf("%s %s r%d (%s %s)\n", "Corvel Library", "Release Build", -1, __DATE__, __TIME__);
    qlog_printf("%s\n", "Corvel Library runtime for Linux, part of the Tessaline project");
    qlog_unindent();

    qlog_puts("[Operation System]\n");
    qlog_indent();
    qlog_printf("%s\n", qsys_os_name(plat::os_info()).c_str());
    qlog_unindent();

    QCpuInfo cpu;
    // Takes about 100 ms on a processor with a timestamp counter, because the speed is measured by
    // waiting.
    qsys_cpu_info(&cpu);
    qsys_report_cpu(cpu);

    qsys_report_display();
}

std::string qsys_os_name(const plat::OsInfo& a_info)
{
    std::string text = a_info.name.empty() ? "?" : a_info.name;
    // trim removes the joining space when one part is empty: no kernel and a machine of "x86_64"
    // gives "(x86_64)".
    if (!a_info.kernel.empty() || !a_info.machine.empty())
        text += " (" + trim(a_info.kernel + " " + a_info.machine) + ")";
    if (text.size() > 255)
        text.resize(255);
    return text;
}

void qsys_cpu_info(QCpuInfo* a_info)
{
    // Zeroing the record also supplies the terminator after the 12 vendor letters, so m_vendor
    // needs at least 13 bytes.
    std::memset(a_info, 0, sizeof *a_info);
    plat::CpuidResult r;
    if (plat::cpuid(0, &r)) {
        // CPUID leaf 0 spreads the vendor name over EBX, EDX and ECX in that order, not in
        // register order.
        std::memcpy(a_info->m_vendor + 0, &r.ebx, 4);
        std::memcpy(a_info->m_vendor + 4, &r.edx, 4);
        std::memcpy(a_info->m_vendor + 8, &r.ecx, 4);
    }
    qsys_cpu_brand(a_info->m_brand);
    plat::cpuid(1, &r);
    // Leaf 1 reports each feature as one bit, in EDX up to SSE2 and in ECX from SSE3 on.
    a_info->m_mmx = (r.edx >> 23) & 1;
    a_info->m_sse = (r.edx >> 25) & 1;
    a_info->m_sse2 = (r.edx >> 26) & 1;
    a_info->m_sse3 = (r.ecx >> 0) & 1;
    a_info->m_sse41 = (r.ecx >> 19) & 1;
    a_info->m_sse42 = (r.ecx >> 20) & 1;
    a_info->m_mhz = qsys_cpu_mhz();
}

void qsys_cpu_brand(char* a_out)
{
    plat::CpuidResult r;
    // Leaf 0x80000000 returns the highest extended leaf in EAX; the name needs leaves up to
    // 0x80000004. a_out must hold 48 bytes on either path.
    if (!plat::cpuid(0x80000000u, &r) || r.eax < 0x80000004u) {
        std::snprintf(a_out, 48, "%s", "???");
        return;
    }
    // Three leaves of 16 bytes fill 48, and the 49th stays zero as terminator.
    char raw[49] = {};
    for (uint32_t i = 0; i < 3; ++i) {
        plat::cpuid(0x80000002u + i, &r);
        std::memcpy(raw + i * 16 + 0, &r.eax, 4);
        std::memcpy(raw + i * 16 + 4, &r.ebx, 4);
        std::memcpy(raw + i * 16 + 8, &r.ecx, 4);
        std::memcpy(raw + i * 16 + 12, &r.edx, 4);
    }
    std::snprintf(a_out, 48, "%s", trim(std::string(raw, strnlen(raw, 48))).c_str());
}

int32_t qsys_cpu_mhz()
{
    plat::CpuidResult r;
    // Bit 4 of EDX tells whether there is a timestamp counter; without one the speed is reported
    // as 0.
    if (!plat::cpuid(1, &r) || !((r.edx >> 4) & 1))
        return 0;
    const uint32_t before = static_cast<uint32_t>(plat::read_timestamp_counter());
    qtime_busywait_ms(100);
    const uint32_t after = static_cast<uint32_t>(plat::read_timestamp_counter());
    // The divisor belongs to the 100 ms wait: 300,000,000 ticks / 100,000 = 3000 MHz. The low
    // halves are subtracted unsigned, so a wrap between the readings does no harm, and the signed
    // result has room up to about 21,474 MHz.
    return static_cast<int32_t>(after - before) / 100000;
}

void qsys_report_cpu(const QCpuInfo& a_info)
{
    qlog_puts("[CPU]\n");
    qlog_indent();
    qlog_printf("Vender: %s\n", a_info.m_vendor);
    qlog_printf("Name  : %s\n", a_info.m_brand);
    qlog_printf("Speed : %.2f[GHz] (実測値)\n", a_info.m_mhz / 1000.0);
    qlog_printf("MMX   : %s\n", yes_no(a_info.m_mmx));
    qlog_printf("SSE   : %s\n", yes_no(a_info.m_sse));
    qlog_printf("SSE2  : %s\n", yes_no(a_info.m_sse2));
    qlog_printf("SSE3  : %s\n", yes_no(a_info.m_sse3));
    qlog_printf("SSE4.1: %s\n", yes_no(a_info.m_sse41));
    qlog_printf("SSE4.2: %s\n", yes_no(a_info.m_sse42));
    qlog_unindent();
}

std::string qsys_format_display_modes(const std::vector<plat::ScreenMode>& a_modes)
{
    std::string text;
    char buffer[64];
    const plat::ScreenMode* previous = nullptr;
    for (const plat::ScreenMode& mode : a_modes) {
        // Headless video drivers list a mode without a size; it is no mode a screen can show.
        if (mode.width <= 0 || mode.height <= 0)
            continue;
        // Each mode is compared only with the last one accepted, so modes of one size must stand
        // together to share a line. Sizes 640 x 480 at 16 and 32 bits give one line ending in
        // "(16bits) (32bits)"; a repeat of the same size and depth adds nothing.
        if (!previous || mode.width != previous->width || mode.height != previous->height) {
            if (!text.empty())
                text += "\n";
            std::snprintf(buffer, sizeof buffer, "%4d x %4d", mode.width, mode.height);
            text += buffer;
            std::snprintf(buffer, sizeof buffer, " (%2dbits)", mode.bits);
            text += buffer;
        } else if (mode.bits != previous->bits) {
            std::snprintf(buffer, sizeof buffer, " (%2dbits)", mode.bits);
            text += buffer;
        }
        previous = &mode;
    }
    // An empty list therefore still yields a single line break.
    text += "\n";
    return text;
}

void qsys_report_display()
{
    qlog_puts("[Display Settings]\n");
    qlog_indent();
    qlog_puts(qsys_format_display_modes(plat::display_modes()).c_str());
    qlog_unindent();
}

void qdisplay_pick_mode_from(const std::vector<plat::ScreenMode>& a_modes, int32_t a_w, int32_t a_h, bool a_keepaspect,
                             int32_t a_aw, int32_t a_ah, int32_t* a_out_w, int32_t* a_out_h)
{
    // A square counts as landscape.
    const bool landscape = a_aw >= a_ah;
    const plat::ScreenMode* best = nullptr;
    int64_t best_area = 0;
    for (const plat::ScreenMode& mode : a_modes) {
        if (mode.width < a_w || mode.height < a_h)
            continue;
        bool shape_ok;
        // An exact ratio is tested by cross-multiplying in 64 bits: for a 1920 x 1080 shape, 1280
        // x 720 passes with 1382400 on both sides, while 1024 x 768 fails. Without the ratio only
        // the orientation has to agree.
        if (a_keepaspect)
            shape_ok = int64_t{mode.width} * a_ah == int64_t{mode.height} * a_aw;
        else
            shape_ok = landscape ? mode.height <= mode.width : mode.width <= mode.height;
        if (!shape_ok)
            continue;
        const int64_t area = int64_t{mode.width} * mode.height;
        // Takes the smallest mode that fits; among equal areas the first in the list stays. If
        // none fits, the result is the shape's own size.
        if (!best || area < best_area) {
            best = &mode;
            best_area = area;
        }
    }
    *a_out_w = best ? best->width : a_aw;
    *a_out_h = best ? best->height : a_ah;
}

void qdisplay_pick_mode(int32_t a_w, int32_t a_h, bool a_keepaspect, const int32_t* a_aspect, int32_t* a_out_w,
                        int32_t* a_out_h)
{
    int32_t aw = 0;
    int32_t ah = 0;
    // The pair serves as both the wanted shape and the fallback size, so it must be a real screen
    // size and not a bare ratio such as 16 and 9.
    if (a_aspect) {
        aw = a_aspect[0];
        ah = a_aspect[1];
    } else {
        plat::desktop_size(&aw, &ah);
    }
    qdisplay_pick_mode_from(plat::display_modes(), a_w, a_h, a_keepaspect, aw, ah, a_out_w, a_out_h);
}
