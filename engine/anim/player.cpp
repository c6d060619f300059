/*
 * Advances a frame source tick by tick. step() first uses up the wait that setframe() worked out
 * from the frame's delay; then calc_next_frame() picks the next frame by kind, with
 * find_next_frame() doing the search, and setframe() enters it and starts the next wait. m_frame,
 * m_wait and m_loop_start depend on one another, which is why the methods here change frames
 * through setframe(). Ordinals number the frames that are not skipped, while section numbers count
 * loop sections in the direction of the scan.
 */
#include "engine/anim/player.h"

#include <algorithm>
#include <climits>

#include "engine/anim/edge.h"

int32_t qframe_kind_of_label(uint32_t a_label)
{
    switch (a_label) {
    case QEDGE_LABEL_SKIP: return QFRAME_SKIP;
    case QEDGE_LABEL_LOOP: return QFRAME_LOOP;
    case QEDGE_LABEL_THIRD: return QFRAME_THIRD;
    default: return QFRAME_NORMAL;
    }
}

void QBasePlayer::setframe(int32_t a_frame)
{
    // Must come first: find_loop_end() below starts from m_frame. The index may be -1 when no
    // frame is playable, so sources have to answer for it.
    m_frame = a_frame;
    m_frame_changed = true;
    // The step that leaves the frame is itself one tick, hence the -1: delay 3 with offset 0 gives
    // two waiting steps and a move on the third. The sum is 64-bit so that a large offset cannot
    // overflow before the clamp.
    const int64_t wait = static_cast<int64_t>(getframedelay(a_frame)) + m_delay_offset - 1;
    m_wait = static_cast<int32_t>(std::clamp<int64_t>(wait, 0, INT32_MAX));
    // Searching against the play direction finds the frame where the section is entered, which is
    // where the loop returns to. A negative m_loop_start turns this update off.
    if (m_loop_start >= 0 && getframekind(a_frame) == QFRAME_LOOP)
        m_loop_start = find_loop_end(m_step > 0 ? -1 : m_step < 0 ? 1 : 0);
}

int32_t QBasePlayer::step()
{
    if (m_wait > 0) {
        --m_wait;
        m_frame_changed = false;
        m_result = QSTEP_WAIT;
        return QSTEP_WAIT;
    }
    int32_t next = m_frame;
    bool clear = false;
    const int32_t code = calc_next_frame(&next, &clear);
    m_result = code;
    // Runs for QSTEP_END too: the same frame is entered again, its delay restarts and
    // m_frame_changed becomes true.
    setframe(next);
    if (clear)
        m_leave_loop = false;
    return code;
}

int32_t QBasePlayer::calc_next_frame(int32_t* a_frame, bool* a_clear_request)
{
    const int32_t s = m_step;
    const int32_t start
        = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(m_frame) + s, INT32_MIN, INT32_MAX));
    *a_clear_request = false;
    if (getframekind(m_frame) != QFRAME_LOOP)
        return find_next_frame(start, s, true, a_frame);
    if (m_leave_loop) {
        const int32_t end = find_loop_end(s);
        const int32_t code = find_next_frame(start, s, true, a_frame);
        // The request is dropped only by the step that leaves from the section's last frame. With
        // loop frames 2-4, a request made on 3 survives the move to 4 and is cleared by the move
        // to 5.
        if (m_frame == end && (code == QSTEP_MOVED || code == QSTEP_WRAPPED))
            *a_clear_request = true;
        return code;
    }
    int32_t next = m_frame;
    // Searching without wrap keeps the loop closed: if the next playable frame is not a loop
    // frame, or there is none, play returns to m_loop_start, and the jump still counts as
    // QSTEP_MOVED.
    const int32_t code = find_next_frame(start, s, false, &next);
    *a_frame = code == QSTEP_MOVED && getframekind(next) == QFRAME_LOOP ? next : m_loop_start;
    return QSTEP_MOVED;
}

// Scans stay inside 0..count-1 whatever the start, so no index outside the frames is asked for.
int32_t QBasePlayer::find_next_frame(int32_t a_start, int32_t a_direction, bool a_may_wrap, int32_t* a_frame)
{
    const int32_t count = getframecount();
    // Zero counts as forward. The size of the step is already in a_start; from there frames are
    // tried one at a time.
    if (a_direction >= 0) {
        for (int32_t i = std::max(a_start, 0); i < count; ++i)
            if (playable(i)) {
                *a_frame = i;
                return QSTEP_MOVED;
            }
        // Covers just the frames before a_start, so none is tried twice. The current frame is
        // normally among them, so a lone playable frame wraps onto itself.
        if (a_may_wrap && m_wrap)
            for (int32_t i = 0; i < std::min(a_start, count); ++i)
                if (playable(i)) {
                    *a_frame = i;
                    return QSTEP_WRAPPED;
                }
    } else {
        for (int32_t i = std::min(a_start, count - 1); i >= 0; --i)
            if (playable(i)) {
                *a_frame = i;
                return QSTEP_MOVED;
            }
        if (a_may_wrap && m_wrap)
            for (int32_t i = count - 1; i > std::max(a_start, -1); --i)
                if (playable(i)) {
                    *a_frame = i;
                    return QSTEP_WRAPPED;
                }
    }
    *a_frame = m_frame;
    return QSTEP_END;
}

void QBasePlayer::rewind()
{
    setframe_ordinal(m_step < 0 ? -1 : 0);
}

void QBasePlayer::setframe_ordinal(int32_t a_n)
{
    if (a_n < 0) {
        int32_t playable_count = 0;
        for (int32_t i = 0, count = getframecount(); i < count; ++i)
            playable_count += playable(i) ? 1 : 0;
        // Counts from the end: with 6 playable frames, -1 becomes ordinal 5, the last one. A value
        // still negative after this selects no frame.
        a_n += playable_count;
    }
    setframe(a_n < 0 ? -1 : ordinal_to_index(a_n));
}

int32_t QBasePlayer::ordinal_to_index(int32_t a_n)
{
    if (a_n < 0)
        return -1;
    for (int32_t i = 0, count = getframecount(); i < count; ++i)
        if (playable(i) && a_n-- == 0)
            return i;
    return -1;
}

int32_t QBasePlayer::index_to_ordinal(int32_t a_index)
{
    if (a_index < 0 || a_index >= getframecount() || !playable(a_index))
        return -1;
    int32_t ordinal = 0;
    for (int32_t i = 0; i < a_index; ++i)
        ordinal += playable(i) ? 1 : 0;
    return ordinal;
}

int32_t QBasePlayer::scan_sections(int32_t a_direction, int32_t a_frame, int32_t a_n)
{
    const int32_t count = getframecount();
    if (a_direction == 0)
        a_direction = 1;
    int32_t section = -1;
    bool inside = false;
    // The 64-bit index lets a large step run past either end without overflowing.
    for (int64_t i = a_direction < 0 ? count - 1 : 0; i >= 0 && i < count; i += a_direction) {
        const auto frame = static_cast<int32_t>(i);
        const int32_t kind = getframekind(frame);
        // A skipped frame neither opens nor ends a section, so loop frames on both sides of it
        // share one number.
        if (kind == QFRAME_SKIP)
            continue;
        if (kind == QFRAME_LOOP) {
            if (!inside) {
                inside = true;
                ++section;
                if (a_frame < 0 && section == a_n)
                    return frame;
            }
            if (frame == a_frame)
                return section;
        } else {
            inside = false;
            if (frame == a_frame)
                return -1;
        }
    }
    return -1;
}

int32_t QBasePlayer::get_loop_index(int32_t a_frame, int32_t a_direction)
{
    if (a_frame < 0)
        return -1;
    return scan_sections(a_direction != 0 ? a_direction : m_step, a_frame, 0);
}

int32_t QBasePlayer::find_loop_start(int32_t a_direction, int32_t a_n)
{
    if (a_n < 0)
        return -1;
    return scan_sections(a_direction, -1, a_n);
}

int32_t QBasePlayer::find_loop_end(int32_t a_direction)
{
    if (getframekind(m_frame) != QFRAME_LOOP)
        return -1;
    const int32_t sign = a_direction > 0 ? 1 : a_direction < 0 ? -1 : 0;
    const int32_t count = getframecount();
    int32_t frame = m_frame;
    while (sign != 0) {
        const int64_t next = static_cast<int64_t>(frame) + sign;
        // Any other kind ends the section here, a skipped frame included.
        if (next < 0 || next >= count || getframekind(static_cast<int32_t>(next)) != QFRAME_LOOP)
            break;
        frame = static_cast<int32_t>(next);
    }
    return frame;
}

int32_t QBasePlayer::leave_loop()
{
    if (getframekind(m_frame) != QFRAME_LOOP)
        return 0;
    // Unlike m_leave_loop, which plays the section through, this jumps at once: in N L L N N from
    // frame 1 the end is 2, the search starts at 3, and 3 is entered.
    const int32_t end = find_loop_end(m_step);
    int32_t next = m_frame;
    const int32_t start
        = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(end) + m_step, INT32_MIN, INT32_MAX));
    const int32_t code = find_next_frame(start, m_step, true, &next);
    setframe(next);
    return code;
}
