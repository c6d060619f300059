// Movie playback into a renderer: a movie file is opened, its video decoded on a thread of its
// own and every frame, converted to 24-bit RGB, handed to the renderer at its presentation time,
// as a streaming thread of a filter graph would. Audio streams are never decoded: movies play
// silently. The graph is controlled like one: run, pause, stop, the position in seconds (seeking
// is how an owner loops a movie) and an event queue that reports the end of the stream.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat {

using MovieResult = int32_t;

// Result codes (negative: failure), with the names the error report prints.
inline constexpr MovieResult mov_ok = 0;
inline constexpr MovieResult mov_false = 1;
inline constexpr MovieResult mov_e_pointer = static_cast<int32_t>(0x80004003u);
inline constexpr MovieResult mov_e_abort = static_cast<int32_t>(0x80004004u);
inline constexpr MovieResult mov_e_fail = static_cast<int32_t>(0x80004005u);
inline constexpr MovieResult mov_e_invalidarg = static_cast<int32_t>(0x80070057u);
inline constexpr MovieResult mov_e_outofmemory = static_cast<int32_t>(0x8007000Eu);
inline constexpr MovieResult mov_e_not_found = static_cast<int32_t>(0x80040216u);
inline constexpr MovieResult mov_e_cannot_connect = static_cast<int32_t>(0x80040217u);
inline constexpr MovieResult mov_e_wrong_state = static_cast<int32_t>(0x80040227u);
inline constexpr MovieResult mov_e_type_not_accepted = static_cast<int32_t>(0x8004022Au);
inline constexpr MovieResult mov_e_unknown_file_type = static_cast<int32_t>(0x80040240u);
inline bool mov_failed(MovieResult r)
{
    return r < 0;
}

// Media type vocabulary.
namespace media_major {
inline constexpr uint32_t video = 1, audio = 2;
}
namespace media_subtype {
inline constexpr uint32_t rgb24 = 1, rgb32 = 2, rgb565 = 3, rgb555 = 4, yuy2 = 5;
}
namespace media_format {
inline constexpr uint32_t none = 0, video_info = 1, wave_format = 2;
}

// A proposed connection format. For video: the bitmap header's width, height (positive: rows
// stored bottom-up) and bits per pixel.
struct MediaType {
    uint32_t major = 0;
    uint32_t subtype = 0;
    uint32_t format_type = media_format::none;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bit_count = 0;
};

// One decoded frame in the connected format: 24-bit RGB (bytes blue, green, red), the bottom row
// first, every row padded to a multiple of 4 bytes.
struct MovieSample {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    double time = 0.0; // presentation time in seconds
};

// The graph's last filter. check_media_type and set_media_type are called on the thread that
// connects the graph; do_render_sample on the movie thread.
class MovieRenderer {
public:
    virtual ~MovieRenderer() = default;
    virtual MovieResult check_media_type(const MediaType* mt) = 0;
    virtual MovieResult set_media_type(const MediaType* mt) = 0;
    virtual MovieResult do_render_sample(const MovieSample* sample) = 0;
};

// Events of the queue.
inline constexpr int32_t movie_event_complete = 1; // the stream reached its end

// Bytes of one 24-bit RGB row of a sample: width x 3 rounded up to a multiple of 4.
inline int32_t movie_rgb24_pitch(int32_t width)
{
    return (width * 3 + 3) & ~3;
}

class MovieGraph {
public:
    MovieGraph();
    // Stops the movie thread (joining it) and closes the file.
    ~MovieGraph();
    MovieGraph(const MovieGraph&) = delete;
    MovieGraph& operator=(const MovieGraph&) = delete;

    // The renderer the decoded video is connected to; the graph does not own it, and it must
    // outlive the graph.
    MovieResult add_filter(MovieRenderer* renderer, const char* name);
    // Opens the file and finds its video stream: mov_e_not_found for a file that does not exist,
    // mov_e_unknown_file_type for one that is not a movie, mov_e_cannot_connect without video.
    MovieResult add_source_filter(const char* path, const char* name);
    // Opens the video decoder and offers the renderer 24-bit RGB at the movie's size (check, then
    // set); a refused type gives mov_e_type_not_accepted, a failing set its own result.
    MovieResult connect();

    // Control. Run starts (or resumes) the movie thread's playback at the current position.
    MovieResult run();
    MovieResult pause();
    MovieResult stop();

    // Position, in seconds. The current position follows the playback clock and stops at the
    // stop time (the duration); putting a position seeks there (0 to loop).
    MovieResult get_duration(double* out) const;
    MovieResult get_stop_time(double* out) const;
    MovieResult get_current_position(double* out) const;
    MovieResult put_current_position(double seconds);

    // The next event, waiting up to timeout_ms; mov_e_abort when none came.
    MovieResult get_event(int32_t* code, uint32_t timeout_ms);

    // Frames handed to the renderer so far.
    uint64_t frames_rendered() const;

private:
    struct Decoder;
    enum class State { stopped, paused, running };

    void thread_main();
    double stream_time_locked() const;
    void post_event_locked(int32_t code);

    MovieRenderer* renderer_ = nullptr;
    std::unique_ptr<Decoder> decoder_;
    bool connected_ = false;
    double duration_ = 0.0;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
    State state_ = State::stopped;
    bool quit_ = false;
    bool seek_pending_ = false;
    double seek_target_ = 0.0;
    bool end_of_stream_ = false;
    // Playback clock: the stream time is base_position_ plus the time since base_clock_ while
    // running, base_position_ otherwise.
    double base_position_ = 0.0;
    std::chrono::steady_clock::time_point base_clock_;
    std::deque<int32_t> events_;
    std::condition_variable events_cv_;
    uint64_t frames_rendered_ = 0;
};

} // namespace plat
