/*
 * Turns a text description into PCM samples and then into Ogg Vorbis bytes. Parsing finishes
 * before any sample is made, so settings apply to the whole sound wherever their lines stand, and
 * a repeated setting keeps its last value. Sound lines collect as parts, which are summed for each
 * frame, shaped by the fades, clipped and copied to each channel. Errors leave as exceptions.
 */
#include "tools/datakit/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "tools/datakit/ogg_writer.h"

namespace datakit {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Part {
    enum Kind { Tone, Sweep, Note, Noise } kind;
    // Only notes use start and length; parts of constant pitch carry the same value in hz and
    // to_hz.
    double hz = 0, to_hz = 0, start = 0, length = 0, amp = 0;
};

[[noreturn]] void fail(int a_line, const std::string& a_what)
{
    throw std::invalid_argument("line " + std::to_string(a_line) + ": " + a_what);
}

// Reads a_count numbers after the word; anything missing or left over is an error.
std::vector<double> numbers(std::istringstream& a_in, size_t a_count, int a_line, const std::string& a_word)
{
    std::vector<double> out;
    double v = 0;
    while (a_in >> v)
        out.push_back(v);
    // The loop stops at the end of the line or at text that isn't a number; only the first sets
    // eof, so "tone 440 x" is refused.
    if (!a_in.eof() || out.size() != a_count)
        fail(a_line, "'" + a_word + "' takes " + std::to_string(a_count) + " number(s)");
    return out;
}

void check_range(double a_value, double a_min, double a_max, int a_line, const std::string& a_what)
{
    // Negating the whole test makes NaN fail too, since its comparisons are false.
    if (!(a_value >= a_min && a_value <= a_max))
        fail(a_line, a_what + " out of range");
}

} // namespace

SynthSound synthesise_sound(const std::string& a_text)
{
    SynthSound sound;
    double seconds = 0, fade_in = 0, fade_out = 0;
    std::vector<Part> parts;
    std::istringstream lines(a_text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Cuts the line at the first '#', so a comment may also follow values.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        if (word == "rate") {
            sound.rate = static_cast<int>(numbers(in, 1, number, word)[0]);
            check_range(sound.rate, 8000, 48000, number, "rate");
        } else if (word == "channels") {
            sound.channels = static_cast<int>(numbers(in, 1, number, word)[0]);
            check_range(sound.channels, 1, 2, number, "channels");
        } else if (word == "seconds") {
            seconds = numbers(in, 1, number, word)[0];
            check_range(seconds, 0.001, 60, number, "seconds");
        } else if (word == "quality") {
            sound.quality = static_cast<float>(numbers(in, 1, number, word)[0]);
            check_range(sound.quality, -0.1, 1.0, number, "quality");
        } else if (word == "fade") {
            const auto v = numbers(in, 2, number, word);
            fade_in = v[0];
            fade_out = v[1];
            check_range(fade_in, 0, 60, number, "fade");
            check_range(fade_out, 0, 60, number, "fade");
        } else if (word == "tone") {
            const auto v = numbers(in, 2, number, word);
            parts.push_back({Part::Tone, v[0], v[0], 0, 0, v[1]});
        } else if (word == "sweep") {
            const auto v = numbers(in, 3, number, word);
            parts.push_back({Part::Sweep, v[0], v[1], 0, 0, v[2]});
        } else if (word == "note") {
            const auto v = numbers(in, 4, number, word);
            check_range(v[1], 0, 60, number, "note start");
            check_range(v[2], 0, 60, number, "note length");
            parts.push_back({Part::Note, v[0], v[0], v[1], v[2], v[3]});
        } else if (word == "noise") {
            parts.push_back({Part::Noise, 0, 0, 0, 0, numbers(in, 1, number, word)[0]});
        } else {
            fail(number, "unknown word '" + word + "'");
        }
        const Part* last = parts.empty() ? nullptr : &parts.back();
        // Checks the part just added; without the word test, a later setting line would check an
        // earlier part again. Noise passes the frequency checks with its zeros.
        if (last && (word == "tone" || word == "sweep" || word == "note" || word == "noise")) {
            check_range(last->amp, 0, 1, number, "amplitude");
            check_range(last->hz, 0, 20000, number, "frequency");
            check_range(last->to_hz, 0, 20000, number, "frequency");
        }
    }
    if (seconds <= 0)
        fail(0, "no 'seconds' given");

    const auto frames = static_cast<int64_t>(seconds * sound.rate);
    sound.samples.reserve(static_cast<size_t>(frames * sound.channels));
    // The fixed seed makes runs repeat. All noise parts draw from this one state in turn, so
    // adding one changes what the others get.
    uint32_t noise_state = 0x12345678u;
    std::vector<double> phase(parts.size(), 0.0);
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sound.rate;
        double value = 0;
        for (size_t p = 0; p < parts.size(); ++p) {
            const Part& part = parts[p];
            if (part.kind == Part::Noise) {
                noise_state = noise_state * 1664525u + 1013904223u;
                // The top 24 bits, 0 to 16777215, map to -1 up to just under 1.
                value += part.amp * (static_cast<double>(noise_state >> 8) / 8388608.0 - 1.0);
                continue;
            }
            double gain = part.amp;
            if (part.kind == Part::Note) {
                const double into = t - part.start;
                // Skipping here also leaves the phase alone, so a note's sine starts from zero
                // phase whenever it begins.
                if (into < 0 || into >= part.length)
                    continue;
                const double edge = 0.005;
                // Ramps over 5 ms at both ends avoid clicks: 1 ms into a long note the gain is a
                // fifth. A note shorter than 10 ms never reaches its full amplitude.
                gain *= std::min({1.0, into / edge, (part.length - into) / edge});
            }
            const double hz = part.kind == Part::Sweep ? part.hz + (part.to_hz - part.hz) * t / seconds : part.hz;
            // Adding up the phase step by step keeps the wave continuous while a sweep changes
            // pitch. From 200 to 600 Hz over 2 seconds, the step at 0.5 s uses 300 Hz.
            phase[p] += 2 * kPi * hz / sound.rate;
            value += gain * std::sin(phase[p]);
        }
        // The smaller fade wins where the two overlap: with both 1 s long in a 1 s sound, the
        // envelope at 0.25 s is 0.25. A zero fade is skipped, which avoids dividing by zero.
        double envelope = 1.0;
        if (fade_in > 0)
            envelope = std::min(envelope, t / fade_in);
        if (fade_out > 0)
            envelope = std::min(envelope, (seconds - t) / fade_out);
        // Clipping before scaling keeps the rounded result within -32767 to 32767, so it fits
        // int16_t.
        const double scaled = std::clamp(value * envelope, -1.0, 1.0) * 32767.0;
        for (int c = 0; c < sound.channels; ++c)
            sound.samples.push_back(static_cast<int16_t>(std::lround(scaled)));
    }
    return sound;
}

std::vector<uint8_t> sound_description_to_ogg(const std::string& a_text)
{
    const SynthSound sound = synthesise_sound(a_text);
    std::vector<uint8_t> ogg = ogg_vorbis_file(sound.samples, sound.channels, sound.rate, sound.quality);
    // An empty result is taken as the encoder's failure.
    if (ogg.empty())
        throw std::runtime_error("the Vorbis encoder failed");
    return ogg;
}

} // namespace datakit
