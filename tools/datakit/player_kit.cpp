/*
 * Turns a text description of a player character into animation files and one XML document, with a
 * simple figure drawn by code as the artwork. player_kit_files first reads the statements into one
 * MotionDesc per entry of kMotionTable, then has settle complete and check them, and only then
 * builds output: motion_ani for the pictures and chara_document for the per-page attributes.
 * Pictures come from pose_of, which picks limb positions by motion and page, and draw_figure,
 * which puts them on a Canvas. Errors in a statement are thrown by fail as runtime_error, led by
 * the description's line number.
 */
#include "tools/datakit/player_kit.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>

#include "game/player/motion_table.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/description.h"

namespace datakit {

namespace {

// Body and arm layers are all drawn at this one size, so that they line up without offsets.
constexpr int kPictureWidth = 40;
constexpr int kPictureHeight = 80;
constexpr int kMaxPages = 64;
constexpr size_t kMaxArms = 16;

// read_motion fills this from a statement, settle completes pages and loops, and motion_ani and
// chara_document rely on both being final.
struct MotionDesc {
    int32_t pages = 0; // 0: as many as the loop sections need, at least 2
    int32_t delay = 4;
    bool loops_given = false;
    std::vector<std::array<int32_t, 2>> loops;
    float vx = 0.0f;
    float vy = 0.0f;
    bool origin_given = false; // else the figure's feet
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    int32_t floating_first = -1; // -1: no airborne page
    int32_t floating_last = -1;  // -1: to the last page
    // No action in the document: whether the character is airborne is her action code's say.
    bool floating_by_action = false;
    std::vector<std::pair<int32_t, std::array<int32_t, 6>>> attacks;
    std::map<int32_t, std::vector<std::pair<std::string, std::string>>> frames; // page -> keys
    std::vector<float> arms; // the arm layer variants' angles, degrees; empty: the arm in the body
    // 0 means that no statement names the motion, which written() relies on; otherwise the line
    // that errors report.
    int line = 0;
};

[[noreturn]] void fail(int a_line, const std::string& a_what)
{
    throw std::runtime_error(std::to_string(a_line) + ": " + a_what);
}

int32_t integer(int a_line, const std::string& a_word)
{
    size_t used = 0;
    long value = 0;
    try {
        value = std::stol(a_word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stol stops at the first character it cannot use, so "12x" gives used = 2 against a size of 3
    // and is refused. The range test matters where long is wider than 32 bits.
    if (used != a_word.size() || value < INT32_MIN || value > INT32_MAX)
        fail(a_line, "'" + a_word + "' is no whole number");
    return static_cast<int32_t>(value);
}

float number(int a_line, const std::string& a_word)
{
    size_t used = 0;
    float value = 0.0f;
    try {
        value = std::stof(a_word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stof accepts words such as "inf" and "nan"; isfinite turns them away.
    if (used != a_word.size() || !std::isfinite(value))
        fail(a_line, "'" + a_word + "' is no number");
    return value;
}

int motion_index(int a_line, const std::string& a_name)
{
    for (int i = 0; i < TSL_MOTION_COUNT; ++i)
        if (a_name == kMotionTable[i].name)
            return i;
    fail(a_line, "'" + a_name + "' is no motion");
}

// The pose of one page: angles in radians from straight down (legs, arms) or up (torso),
// positive towards the figure's front.
struct Pose {
    float hip = 40.0f; // hip height above the feet, pixels
    float lean = 0.0f;
    float front_foot = 4.0f; // feet: offsets from the origin's column, towards the front
    float back_foot = -4.0f;
    float front_lift = 0.0f; // and heights above the bottom row
    float back_lift = 0.0f;
    float front_arm = 1.4f; // the arm held forward
    float back_arm = -0.3f;
};

bool has(const char* a_name, const char* a_part)
{
    return std::string(a_name).find(a_part) != std::string::npos;
}

// The blocks below run in order and overwrite each other's fields, so a name that matches several
// gets a mixture: with both JUMP and SLASH in it, the feet are lifted and the arm swings. Moving a
// block can therefore change the picture.
Pose pose_of(int a_motion, int a_page, int a_pages)
{
    const char* name = kMotionTable[a_motion].name;
    Pose pose;
    // Each motion swings its limbs through its pages with a phase of its own.
    const float phase = 6.2831853f * static_cast<float>(a_page) / static_cast<float>(std::max(a_pages, 1))
                        + 0.37f * static_cast<float>(a_motion);
    // The phase makes one turn over the motion's pages, so the last page leads back into the
    // first. For motion 0 with 4 pages, page 1 is a quarter turn in: swing is 0.5 and the feet
    // stand at 13 and -13.
    const float swing = 0.5f * std::sin(phase);
    pose.front_foot = 3.0f + 20.0f * swing;
    pose.back_foot = -3.0f - 20.0f * swing;
    pose.back_arm = -0.3f - 0.6f * swing;
    pose.front_arm = 0.4f + 0.08f * static_cast<float>(a_motion % 13) + 0.3f * std::cos(phase);
    if (has(name, "CROUCH") || has(name, "SLIDING") || has(name, "TOCROUCH")) {
        pose.hip = 22.0f;
        pose.front_foot = 14.0f;
        pose.back_foot = -12.0f;
        pose.lean = 0.3f;
    }
    if (has(name, "JUMP") || has(name, "FALL") || has(name, "HITHEAD")) {
        pose.front_foot = 10.0f + 4.0f * swing;
        pose.front_lift = 12.0f;
        pose.back_foot = -4.0f;
        pose.back_lift = 4.0f;
        pose.hip = 40.0f;
    }
    if (has(name, "LOOKUP") || has(name, "ABOVE"))
        pose.front_arm = 2.8f;
    // Odd and even pages lean back by 0.6 and 0.4, which makes the figure shake.
    if (has(name, "DAMAGE") || has(name, "KNOCKBACK") || has(name, "DOWN"))
        pose.lean = -0.4f - 0.2f * static_cast<float>(a_page % 2);
    // The arm sweeps evenly from 0.6 to 2.6 radians: 3 pages give 0.6, 1.6 and 2.6. The max keeps
    // a one-page motion from dividing by zero.
    if (has(name, "SLASH") || has(name, "ATTACK"))
        pose.front_arm = 0.6f + 2.0f * static_cast<float>(a_page) / static_cast<float>(std::max(a_pages - 1, 1));
    return pose;
}

class Canvas {
public:
    explicit Canvas(uint32_t a_rgb)
        : m_image(img1_blank(kPictureWidth, kPictureHeight, 0)),
          m_rgb(a_rgb)
    {
    }

    // A round dot of radius a_r; a_shade darkens the colour (0 the colour itself).
    void dot(float a_x, float a_y, float a_r, float a_shade = 0.0f)
    {
        // Clamping to the picture lets limbs and head run over its edge without writing outside
        // the pixel rows.
        const int x0 = std::max(0, static_cast<int>(std::floor(a_x - a_r)));
        const int x1 = std::min(kPictureWidth - 1, static_cast<int>(std::ceil(a_x + a_r)));
        const int y0 = std::max(0, static_cast<int>(std::floor(a_y - a_r)));
        const int y1 = std::min(kPictureHeight - 1, static_cast<int>(std::ceil(a_y + a_r)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - a_x;
                const float dy = static_cast<float>(y) + 0.5f - a_y;
                if (dx * dx + dy * dy > a_r * a_r)
                    continue;
                // Four bytes per pixel, row by row: x 3, y 2 is at (2 * 40 + 3) * 4 = 332. The
                // colour is 0xRRGGBB, so shifts 0, 8 and 16 store blue, green and red.
                uint8_t* p = &m_image.rows[static_cast<size_t>(y * kPictureWidth + x) * 4];
                p[0] = channel(0, a_shade);
                p[1] = channel(8, a_shade);
                p[2] = channel(16, a_shade);
                p[3] = 255;
            }
    }

    // A line of dots from (a_x, a_y) to (a_ex, a_ey).
    void line(float a_x, float a_y, float a_ex, float a_ey, float a_width, float a_shade = 0.0f)
    {
        // The extra step keeps the spacing at no more than about a pixel and avoids dividing by
        // zero for a line of no length. A length of 10.5 takes 11 steps, thus 12 dots.
        const int steps = static_cast<int>(std::hypot(a_ex - a_x, a_ey - a_y)) + 1;
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            dot(a_x + (a_ex - a_x) * t, a_y + (a_ey - a_y) * t, a_width, a_shade);
        }
    }

    // A limb from (a_x, a_y) of a_length at a_angle from straight down (positive: to the right);
    // answers its end.
    std::array<float, 2> limb(float a_x, float a_y, float a_length, float a_angle, float a_width, float a_shade = 0.0f)
    {
        // y grows downwards, so an angle of 0 ends straight below the start and pi straight above
        // it.
        const float ex = a_x + a_length * std::sin(a_angle);
        const float ey = a_y + a_length * std::cos(a_angle);
        line(a_x, a_y, ex, ey, a_width, a_shade);
        return {ex, ey};
    }

    Img1Image& image() { return m_image; }

private:
    uint8_t channel(int a_shift, float a_shade) const
    {
        // With 0x3070D0, shift 0 gives 208, and a shade of 0.45 makes it 114.
        const float c = static_cast<float>((m_rgb >> a_shift) & 0xFF);
        return static_cast<uint8_t>(c * (1.0f - a_shade));
    }

    Img1Image m_image;
    uint32_t m_rgb;
};

// The front arm from the shoulder at a_angle from straight down, with its hand.
void draw_arm(Canvas& a_canvas, const std::array<float, 2>& a_shoulder, float a_angle)
{
    const auto hand = a_canvas.limb(a_shoulder[0], a_shoulder[1], 16.0f, a_angle, 1.8f);
    a_canvas.dot(hand[0], hand[1], 2.5f, 0.2f);
}

} // namespace

namespace {

// Draws the figure of a pose, with its front arm or without; answers the shoulder.
std::array<float, 2> draw_figure(Canvas& a_canvas, const Pose& a_pose, bool a_front_arm)
{
    // The feet stand at column 20, on the bottom row, 79; with a hip height of 40 the hip is at
    // row 39.
    const float feet_x = kPictureWidth / 2.0f;
    const float feet_y = kPictureHeight - 1.0f;
    const float hip_x = feet_x;
    const float hip_y = feet_y - a_pose.hip;
    // Back limbs first and darker, so that the front ones stand out.
    a_canvas.line(hip_x, hip_y, feet_x + a_pose.back_foot, feet_y - a_pose.back_lift, 2.0f, 0.45f);
    // The torso is a limb pointing up, so its angle is pi less the lean; a positive lean tips it
    // to the right, the way the figure faces. Upright from a hip at 39, the neck comes to 13.
    const auto neck = a_canvas.limb(hip_x, hip_y, 26.0f, 3.14159265f - a_pose.lean, 3.5f);
    a_canvas.limb(neck[0], neck[1] + 2.0f, 16.0f, a_pose.back_arm, 1.6f, 0.45f);
    a_canvas.line(hip_x, hip_y, feet_x + a_pose.front_foot, feet_y - a_pose.front_lift, 2.2f);
    a_canvas.dot(neck[0] + 1.0f, neck[1] - 7.0f, 6.5f);
    a_canvas.dot(neck[0] + 5.0f, neck[1] - 8.0f, 1.5f, 0.8f); // the eye on the face's side
    // Answered even when no arm is drawn, as player_kit_arm needs the spot to hang its own arm
    // from.
    const std::array<float, 2> shoulder{neck[0], neck[1] + 2.0f};
    if (a_front_arm)
        draw_arm(a_canvas, shoulder, a_pose.front_arm);
    return shoulder;
}

} // namespace

Img1Image player_kit_figure(uint32_t a_rgb, int a_motion, int a_page, int a_pages)
{
    Canvas canvas(a_rgb);
    draw_figure(canvas, pose_of(a_motion, a_page, a_pages), true);
    return canvas.image();
}

Img1Image player_kit_arm(uint32_t a_rgb, int a_motion, int a_page, int a_pages, float a_degrees)
{
    // The body is drawn on a canvas that is thrown away, just to learn the shoulder for this page.
    // The arm then goes on a canvas of its own at the same place, so it fits over the body layer.
    Canvas figure(a_rgb);
    const std::array<float, 2> shoulder = draw_figure(figure, pose_of(a_motion, a_page, a_pages), false);
    Canvas arm(a_rgb);
    draw_arm(arm, shoulder, a_degrees * 3.14159265f / 180.0f);
    return arm.image();
}

namespace {

// Fills in a motion's defaults and checks its pages against its sections, frames and attacks.
void settle(MotionDesc& a_motion, int a_id)
{
    // Without a loops setting the table's count decides: 2 gives the one-page sections {0, 1} and
    // {1, 1}. An explicit empty setting stays empty, and a negative count is taken as 0.
    if (!a_motion.loops_given) {
        const int32_t count = std::max(kMotionTable[a_id].loops, 0);
        for (int32_t i = 0; i < count; ++i)
            a_motion.loops.push_back({i, 1});
    }
    // needed becomes one more than the highest page that anything refers to: a loop from page 2 of
    // length 3 asks for 5 pages, an attack on page 6 for 7.
    int32_t needed = 1;
    for (const auto& loop : a_motion.loops)
        needed = std::max(needed, loop[0] + loop[1]);
    for (const auto& [page, keys] : a_motion.frames)
        needed = std::max(needed, page + 1);
    for (const auto& attack : a_motion.attacks)
        needed = std::max(needed, attack.first + 1);
    const std::string name = kMotionTable[a_id].name;
    if (a_motion.pages == 0)
        a_motion.pages = std::max(needed, 2);
    else if (a_motion.pages < needed)
        fail(a_motion.line, name + " has " + std::to_string(a_motion.pages) + " pages but uses page "
                                + std::to_string(needed - 1));
    // Tested last, because loops and attacks can push the derived count past the limit too.
    if (a_motion.pages > kMaxPages)
        fail(a_motion.line, name + " has more than " + std::to_string(kMaxPages) + " pages");
}

bool floating_page(const MotionDesc& a_motion, int32_t a_page)
{
    return a_motion.floating_first >= 0 && a_page >= a_motion.floating_first
           && (a_motion.floating_last < 0 || a_page <= a_motion.floating_last);
}

std::vector<uint8_t> motion_ani(const MotionDesc& a_motion, int a_id, uint32_t a_rgb)
{
    AniDoc doc;
    // By default the origin is the middle of the picture's lower edge, 20 and 80, right under the
    // feet.
    doc.origin_x = a_motion.origin_given ? a_motion.origin_x : kPictureWidth / 2;
    doc.origin_y = a_motion.origin_given ? a_motion.origin_y : kPictureHeight;
    doc.facing = 1;
    doc.loop_count = static_cast<int32_t>(a_motion.loops.size());
    for (size_t i = 0; i < a_motion.loops.size(); ++i)
        doc.loops[i] = a_motion.loops[i];
    // The velocities travel as raw float bits in integer slots: 1.0 is stored as 0x3F800000, not
    // as 1.
    doc.extra[0] = std::bit_cast<int32_t>(a_motion.vx);
    doc.extra[1] = std::bit_cast<int32_t>(a_motion.vy);
    for (int32_t p = 0; p < a_motion.pages; ++p) {
        AniPage page;
        page.base = 1;
        page.delay = a_motion.delay;
        page.name = "p" + std::to_string(p);
        for (const auto& attack : a_motion.attacks)
            if (attack.first == p)
                page.info.push_back({0, attack.second});
        if (a_motion.arms.empty()) {
            page.layers.push_back({-1, "body", player_kit_figure(a_rgb, a_id, p, a_motion.pages)});
        } else {
            // The body without its front arm over one layer variant per arm angle: the variant
            // drawn is the one the character's arm pose picks.
            Canvas body(a_rgb);
            draw_figure(body, pose_of(a_id, p, a_motion.pages), false);
            page.layers.push_back({-1, "body", body.image()});
            page.variants = static_cast<int32_t>(a_motion.arms.size());
            for (size_t v = 0; v < a_motion.arms.size(); ++v)
                page.layers.push_back({-1, "arm" + std::to_string(v),
                                       player_kit_arm(a_rgb, a_id, p, a_motion.pages, a_motion.arms[v])});
        }
        doc.pages.push_back(std::move(page));
    }
    return ani_file(doc);
}

// The shared motions are always written; a character's own motions (ids 44 and up) only when
// the description names them.
bool written(const MotionDesc& a_motion, int a_id)
{
    return a_id < TSL_MOTION_SHARED_COUNT || a_motion.line != 0;
}

std::string chara_document(const std::string& a_name, const std::vector<MotionDesc>& a_motions)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<chara name=\"" + a_name + "\">\n";
    for (int id = 0; id < TSL_MOTION_COUNT; ++id) {
        const MotionDesc& motion = a_motions[static_cast<size_t>(id)];
        // A motion under "floating action" gets no action element here, though its .ani file is
        // still made.
        if (!written(motion, id) || motion.floating_by_action)
            continue;
        xml += std::string("  <action name=\"") + kMotionTable[id].name + "\">\n";
        for (int32_t p = 0; p < motion.pages; ++p) {
            xml += "    <frame page=\"" + std::to_string(p) + "\"";
            if (floating_page(motion, p))
                xml += " floating=\"1\"";
            // Keys and values are put in unescaped, which works because frame statements with
            // quotes or markup characters were refused on reading.
            if (const auto found = motion.frames.find(p); found != motion.frames.end())
                for (const auto& [key, value] : found->second)
                    xml += " " + key + "=\"" + value + "\"";
            xml += "/>\n";
        }
        xml += "  </action>\n";
    }
    return xml + "</chara>\n";
}

void read_motion(const DescriptionLine& a_st, MotionDesc& a_motion)
{
    const std::vector<std::string>& w = a_st.words;
    const int line = a_st.line;
    a_motion.line = line;
    // Steps the caller's index on to the word it answers, so the loop's own ++i then lands on the
    // next setting.
    auto value = [&](size_t& a_i) -> const std::string& {
        if (a_i + 1 >= w.size())
            fail(line, "'" + w[a_i] + "' needs a value");
        return w[++a_i];
    };
    for (size_t i = 2; i < w.size(); ++i) {
        const std::string& key = w[i];
        if (key == "pages") {
            a_motion.pages = integer(line, value(i));
            if (a_motion.pages < 1)
                fail(line, "pages must be at least 1");
        } else if (key == "delay") {
            a_motion.delay = integer(line, value(i));
            if (a_motion.delay < 1)
                fail(line, "delay must be at least 1");
        } else if (key == "loops") {
            a_motion.loops_given = true;
            a_motion.loops.clear();
            // A colon marks a section, so the list ends at the first word without one. No section
            // at all is allowed and means no loops, since loops_given keeps settle from adding
            // defaults.
            while (i + 1 < w.size() && w[i + 1].find(':') != std::string::npos) {
                const std::string& section = w[++i];
                const size_t colon = section.find(':');
                const int32_t start = integer(line, section.substr(0, colon));
                const int32_t length = integer(line, section.substr(colon + 1));
                if (start < 0 || length < 1)
                    fail(line, "'" + section + "' is no loop section");
                if (a_motion.loops.size() == 4)
                    fail(line, "more than four loop sections");
                a_motion.loops.push_back({start, length});
            }
        } else if (key == "velocity") {
            if (i + 2 >= w.size())
                fail(line, "'velocity' needs two values");
            a_motion.vx = number(line, value(i));
            a_motion.vy = number(line, value(i));
        } else if (key == "origin") {
            if (i + 2 >= w.size())
                fail(line, "'origin' needs two values");
            a_motion.origin_given = true;
            a_motion.origin_x = integer(line, value(i));
            a_motion.origin_y = integer(line, value(i));
        } else if (key == "floating") {
            // Alone, the word makes all pages airborne; "3" means page 3 to the last, "3-5" only
            // those three. The word after is taken only if it is "action" or starts with a digit,
            // and is otherwise read as the next setting.
            a_motion.floating_first = 0;
            a_motion.floating_last = -1;
            if (i + 1 < w.size() && w[i + 1] == "action") {
                ++i;
                a_motion.floating_first = -1;
                a_motion.floating_by_action = true;
            } else if (i + 1 < w.size() && std::isdigit(static_cast<unsigned char>(w[i + 1][0]))) {
                const std::string& range = w[++i];
                const size_t dash = range.find('-');
                a_motion.floating_first = integer(line, range.substr(0, dash));
                if (dash != std::string::npos)
                    a_motion.floating_last = integer(line, range.substr(dash + 1));
            }
        } else if (key == "arms") {
            // Repeating arms replaces the angles, whereas repeated attack settings add up.
            a_motion.arms.clear();
            // Angles run on up to the next setting's name.
            while (i + 1 < w.size() && !std::isalpha(static_cast<unsigned char>(w[i + 1][0])))
                a_motion.arms.push_back(number(line, w[++i]));
            if (a_motion.arms.empty())
                fail(line, "'arms' needs at least one angle");
            if (a_motion.arms.size() > kMaxArms)
                fail(line, "more than " + std::to_string(kMaxArms) + " arm angles");
        } else if (key == "attack") {
            // A page and five numbers follow the key; the sixth value keeps the zero it is
            // initialised with.
            std::array<int32_t, 6> data{};
            const int32_t page = integer(line, value(i));
            for (size_t k = 0; k < 5; ++k)
                data[k] = integer(line, value(i));
            if (page < 0)
                fail(line, "attack page must not be negative");
            a_motion.attacks.push_back({page, data});
        } else {
            fail(line, "unknown motion setting '" + key + "'");
        }
    }
}

} // namespace

std::vector<DataTreeFile> player_kit_files(const std::string& a_desc)
{
    std::string name;
    std::vector<std::string> prefixes;
    uint32_t rgb = 0x3070D0;
    std::vector<MotionDesc> motions(TSL_MOTION_COUNT);
    for (const DescriptionLine& st : description_lines(a_desc)) {
        const std::vector<std::string>& w = st.words;
        // description_lines must give at least one word per line, since w[0] is read without a
        // check.
        if (w[0] == "chara") {
            if (!name.empty())
                fail(st.line, "a second chara");
            if (w.size() < 3)
                fail(st.line, "chara needs NAME and a PREFIX");
            name = w[1];
            prefixes.assign(w.begin() + 2, w.end());
        } else if (w[0] == "colour") {
            if (w.size() != 2 || w[1].size() != 6 || w[1].find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                fail(st.line, "colour needs one RRGGBB colour");
            rgb = static_cast<uint32_t>(std::stoul(w[1], nullptr, 16));
        } else if (w[0] == "motion") {
            if (w.size() < 2)
                fail(st.line, "motion needs NAME");
            MotionDesc& motion = motions[static_cast<size_t>(motion_index(st.line, w[1]))];
            // frame statements may come before their motion statement, so their keys outlive the
            // reset. All else goes back to defaults: a second motion statement replaces the first
            // instead of adding to it.
            auto frames = std::move(motion.frames);
            motion = MotionDesc{};
            motion.frames = std::move(frames);
            read_motion(st, motion);
        } else if (w[0] == "frame") {
            if (w.size() < 4)
                fail(st.line, "frame needs NAME, PAGE and KEY=VALUE");
            MotionDesc& motion = motions[static_cast<size_t>(motion_index(st.line, w[1]))];
            const int32_t page = integer(st.line, w[2]);
            if (page < 0 || page >= kMaxPages)
                fail(st.line, "frame page out of range");
            // A frame statement by itself is enough to have a character's own motion written; a
            // line set by a motion statement is kept for messages.
            if (motion.line == 0)
                motion.line = st.line;
            for (size_t i = 3; i < w.size(); ++i) {
                // The first '=' divides the word: "a=b=c" is key "a" with value "b=c". An empty
                // key is refused, an empty value is not.
                const size_t eq = w[i].find('=');
                if (eq == std::string::npos || eq == 0)
                    fail(st.line, "'" + w[i] + "' is no KEY=VALUE");
                // The document reader takes attribute text as it stands: no quotes or markup.
                if (w[i].find_first_of("\"<>&") != std::string::npos)
                    fail(st.line, "'" + w[i] + "' holds one of \" < > &");
                motion.frames[page].push_back({w[i].substr(0, eq), w[i].substr(eq + 1)});
            }
        } else {
            fail(st.line, "unknown statement '" + w[0] + "'");
        }
    }
    if (name.empty())
        throw std::runtime_error("the description names no chara");
    // This can be judged only after the last line, as frame and motion statements come in either
    // order.
    for (int id = 0; id < TSL_MOTION_COUNT; ++id) {
        const MotionDesc& motion = motions[static_cast<size_t>(id)];
        if (motion.floating_by_action && !motion.frames.empty())
            fail(motion.line, std::string(kMotionTable[id].name) + " has frame keys but no action in the document");
    }
    // Must precede motion_ani and chara_document, which loop over pages and would find 0 in a
    // motion left unsettled.
    for (int id = 0; id < TSL_MOTION_COUNT; ++id)
        if (written(motions[static_cast<size_t>(id)], id))
            settle(motions[static_cast<size_t>(id)], id);

    std::vector<DataTreeFile> files;
    // Each prefix gets a complete set with the same contents; only the file names differ.
    for (const std::string& prefix : prefixes)
        for (int id = 0; id < TSL_MOTION_COUNT; ++id)
            if (written(motions[static_cast<size_t>(id)], id))
                files.push_back({prefix + "." + kMotionTable[id].name + ".ani",
                             motion_ani(motions[static_cast<size_t>(id)], id, rgb), false});
    files.push_back({name + ".xmlbin", text_bytes(chara_document(name, motions)), false});
    return files;
}

} // namespace datakit
