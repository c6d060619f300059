/*
 * Plays the video of a movie file through FFmpeg and hands frames to a renderer as a playback
 * clock reaches them. A caller adds a renderer and a source in either order, connects, which opens
 * the decoder, settles the media type and sizes the frame buffer, and then runs. The first run
 * starts a thread that loops over seeking, decoding, waiting and rendering. Control calls change
 * the clock, the state and the seek request under mutex_ and wake that thread through cv_. The
 * thread drops the lock while it decodes or renders, and queues an event at the end of the stream.
 */
#include "platform/movie/movie.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/sys/debug.h"
#include "platform/sys/thread.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace plat {

namespace {

// FFmpeg's close and free calls take the address of a pointer and null it; here that is the
// deleter's own parameter, so the unique_ptr is not touched.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

void register_result_names()
{
    static std::once_flag once;
    std::call_once(once, [] {
        register_error_code(mov_e_pointer, "E_POINTER", "A pointer is not valid.\n");
        register_error_code(mov_e_abort, "E_ABORT", "The operation was aborted.\n");
        register_error_code(mov_e_not_found, "VFW_E_NOT_FOUND", "The object was not found.\n");
        register_error_code(mov_e_cannot_connect, "VFW_E_CANNOT_CONNECT",
                            "No combination of filters could be found to make the connection.\n");
        register_error_code(mov_e_wrong_state, "VFW_E_WRONG_STATE",
                            "The operation cannot be performed in the graph's current state.\n");
        register_error_code(mov_e_type_not_accepted, "VFW_E_TYPE_NOT_ACCEPTED", "The media type was not accepted.\n");
        register_error_code(mov_e_unknown_file_type, "VFW_E_UNKNOWN_FILE_TYPE",
                            "The media type of the file is not recognised.\n");
    });
}

// FFmpeg writes its own diagnostics to standard error; a bad movie is reported by the engine.
void quiet_ffmpeg()
{
    static std::once_flag once;
    // The log level belongs to the whole process, so one call serves every graph and also silences
    // any other use of FFmpeg.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

} // namespace

// The file, its video decoder and the conversion to 24-bit RGB. Used by the thread that opens
// and connects the graph, then only by the movie thread.
struct MovieGraph::Decoder {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<SwsContext, SwsFreer> sws;
    std::unique_ptr<AVFrame, FrameFreer> frame;
    std::unique_ptr<AVPacket, PacketFreer> packet;
    int stream = -1;
    double time_base = 0.0;
    int64_t start_pts = 0;
    double frame_duration = 0.0;
    int width = 0;
    int height = 0;
    int pitch = 0;
    bool draining = false;
    // Time of the last converted frame. The start value lies far enough below zero that a first
    // frame without a timestamp is clamped to 0 in next().
    double last_time = -1.0;
    std::vector<uint8_t> rgb;

    // Decodes the next video frame into rgb; false at the end of the stream.
    bool next(double* time);
    void seek(double seconds);
    bool convert();
};

// Pulls from the decoder first and feeds it a packet when it asks for more (EAGAIN), because one
// packet may yield no frame or several. Frames that cannot be converted are passed over without
// moving last_time.
bool MovieGraph::Decoder::next(double* time)
{
    for (;;) {
        const int r = avcodec_receive_frame(codec.get(), frame.get());
        if (r == 0) {
            const bool ok = convert();
            const int64_t pts = frame->best_effort_timestamp;
            // Times count from the stream's first timestamp: with start_pts 10 and a time base of
            // 0.02, a pts of 60 gives 1.0 s. Without a timestamp the frame follows the last one by
            // one frame duration.
            double t = pts == AV_NOPTS_VALUE ? last_time + frame_duration : (pts - start_pts) * time_base;
            if (!std::isfinite(t) || t < 0.0)
                t = std::max(0.0, last_time + frame_duration);
            av_frame_unref(frame.get());
            if (!ok)
                continue;
            last_time = t;
            *time = t;
            return true;
        }
        // Anything but a request for input ends the stream. While draining there is no input left
        // to give, so EAGAIN must end it too or the loop would not finish.
        if (r != AVERROR(EAGAIN) || draining)
            return false;
        if (av_read_frame(format.get(), packet.get()) < 0) {
            // A failed read counts as the end of the file. The null packet makes the decoder give
            // out the frames it still holds before it reports its end.
            draining = true;
            avcodec_send_packet(codec.get(), nullptr);
            continue;
        }
        // A packet the decoder refuses (damaged data) is skipped; the file still ends.
        if (packet->stream_index == stream)
            avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
    }
}

// Writes the current frame into rgb, which connect() sized for width and height. A frame whose own
// size differs is scaled to that size, so the renderer keeps getting the format it accepted.
bool MovieGraph::Decoder::convert()
{
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return false;
    // sws_getCachedContext either returns the context it was given or frees it and makes another,
    // so ownership has to be released to it first. Keeping the old pointer would free it twice.
    sws.reset(sws_getCachedContext(sws.release(), frame->width, frame->height,
                                   static_cast<AVPixelFormat>(frame->format), width, height, AV_PIX_FMT_BGR24,
                                   SWS_POINT, nullptr, nullptr, nullptr));
    if (!sws)
        return false;
    // Bottom row first: start at the last row and step backwards.
    uint8_t* dst[4] = {rgb.data() + static_cast<size_t>(height - 1) * pitch, nullptr, nullptr, nullptr};
    // With a height of 3 and a pitch of 20, writing starts at byte 40 and goes on at 20 and 0.
    int dst_stride[4] = {-pitch, 0, 0, 0};
    return sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dst_stride) > 0;
}

// Moves to a key frame at or before the target; thread_main then decodes forward and drops what
// comes too early.
void MovieGraph::Decoder::seek(double seconds)
{
    const int64_t ts = start_pts + static_cast<int64_t>(seconds / time_base);
    // If the stream cannot be sought, the file is rewound to its start, and the frames up to the
    // target are decoded and dropped from there.
    if (av_seek_frame(format.get(), stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(format.get(), -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BACKWARD);
    // Drops frames buffered from the old position and takes the decoder out of its drained state.
    // Without this, a loop after the end of the stream would get no more frames.
    avcodec_flush_buffers(codec.get());
    draining = false;
    // A frame without a timestamp gets last_time plus one duration, which makes the first one
    // after a seek land on the target.
    last_time = seconds - frame_duration;
}

MovieGraph::MovieGraph()
{
    register_result_names();
    quiet_ffmpeg();
}

MovieGraph::~MovieGraph()
{
    {
        // Set under the lock so that the thread cannot miss the wake-up between testing quit_ and
        // going to sleep. The join has to come before the members go, since the thread uses
        // decoder_.
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

MovieResult MovieGraph::add_filter(MovieRenderer* renderer, const char*)
{
    if (!renderer)
        return mov_e_pointer;
    if (renderer_)
        return mov_e_fail;
    renderer_ = renderer;
    return mov_ok;
}

MovieResult MovieGraph::add_source_filter(const char* path, const char*)
{
    if (!path)
        return mov_e_pointer;
    // A graph takes one source. decoder_ is set as the last step below, so after a failed open
    // another path may be tried.
    if (decoder_)
        return mov_e_wrong_state;
    struct stat st {};
    // Tested ahead of FFmpeg so that a missing path, or one that names a directory, is told apart
    // from a file with unknown contents.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return mov_e_not_found;
    auto d = std::make_unique<Decoder>();
    AVFormatContext* fmt = nullptr;
    // On failure avformat_open_input frees the context itself, so d takes ownership after it has
    // succeeded.
    if (avformat_open_input(&fmt, path, nullptr, nullptr) < 0)
        return mov_e_unknown_file_type;
    d->format.reset(fmt);
    if (avformat_find_stream_info(fmt, nullptr) < 0)
        return mov_e_unknown_file_type;
    d->stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d->stream < 0)
        return mov_e_cannot_connect;
    // Only the video stream is read; every other packet is dropped unread.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (static_cast<int>(i) != d->stream)
            fmt->streams[i]->discard = AVDISCARD_ALL;
    decoder_ = std::move(d);
    return mov_ok;
}

MovieResult MovieGraph::connect()
{
    if (!renderer_ || !decoder_)
        return mov_e_wrong_state;
    if (connected_)
        return mov_ok;
    Decoder& d = *decoder_;
    AVStream* st = d.format->streams[d.stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return mov_e_cannot_connect;
    d.codec.reset(avcodec_alloc_context3(codec));
    if (!d.codec)
        return mov_e_outofmemory;
    if (avcodec_parameters_to_context(d.codec.get(), st->codecpar) < 0)
        return mov_e_cannot_connect;
    // One thread keeps the decoding on the movie thread, with no workers inside the codec.
    d.codec->thread_count = 1;
    if (avcodec_open2(d.codec.get(), codec, nullptr) < 0)
        return mov_e_cannot_connect;
    d.width = d.codec->width;
    d.height = d.codec->height;
    // Sizes a bitmap header could not describe are not offered.
    if (d.width <= 0 || d.height <= 0 || d.width > 16384 || d.height > 16384)
        return mov_e_cannot_connect;
    d.pitch = movie_rgb24_pitch(d.width);
    d.frame.reset(av_frame_alloc());
    d.packet.reset(av_packet_alloc());
    if (!d.frame || !d.packet)
        return mov_e_outofmemory;
    d.time_base = av_q2d(st->time_base);
    d.start_pts = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    // Seconds per frame: a rate of 50/1 inverts to 1/50, or 0.02. Without a usable rate, 30 frames
    // a second are assumed.
    d.frame_duration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30.0;
    // The length comes from the stream, else from the container (in AV_TIME_BASE units), else from
    // the frame count. If none is known duration_ stays 0, which turns off the clamping of
    // positions.
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
        duration_ = st->duration * d.time_base;
    else if (d.format->duration > 0)
        duration_ = static_cast<double>(d.format->duration) / AV_TIME_BASE;
    else if (st->nb_frames > 0)
        duration_ = st->nb_frames * d.frame_duration;

    MediaType mt;
    mt.major = media_major::video;
    mt.subtype = media_subtype::rgb24;
    mt.format_type = media_format::video_info;
    mt.width = d.width;
    mt.height = d.height; // positive: bottom-up rows
    mt.bit_count = 24;
    if (renderer_->check_media_type(&mt) != mov_ok)
        return mov_e_type_not_accepted;
    const MovieResult r = renderer_->set_media_type(&mt);
    if (mov_failed(r))
        return r;
    // The frame buffer is made only for a size the renderer took: a header may declare a frame
    // far larger than its file (and than any device shows).
    d.rgb.assign(static_cast<size_t>(d.pitch) * d.height, 0);
    connected_ = true;
    return mov_ok;
}

MovieResult MovieGraph::run()
{
    if (!connected_)
        return mov_e_wrong_state;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second run while running must leave the clock alone: restarting it without adding the
        // elapsed time to base_position_ would make the position jump back.
        if (state_ != State::running) {
            base_clock_ = std::chrono::steady_clock::now();
            state_ = State::running;
        }
        if (!thread_.joinable())
            // Nobody joins this thread to catch what it throws: memory that runs out here (an
            // event queued, a renderer's work) ends the program with the stop for it.
            thread_start(thread_, "starting a movie", "playing a movie", [this] { thread_main(); });
    }
    cv_.notify_all();
    return mov_ok;
}

MovieResult MovieGraph::pause()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The time is taken before the state changes, because stream_time_locked() adds the
        // elapsed time just while running. The other order would lose everything since the last
        // run.
        base_position_ = stream_time_locked();
        state_ = State::paused;
    }
    cv_.notify_all();
    return mov_ok;
}

MovieResult MovieGraph::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stopping keeps the position, as pausing does; a later run goes on from here unless a new
        // position is put.
        base_position_ = stream_time_locked();
        state_ = State::stopped;
    }
    cv_.notify_all();
    return mov_ok;
}

MovieResult MovieGraph::get_duration(double* out) const
{
    if (!out)
        return mov_e_pointer;
    *out = duration_;
    return mov_ok;
}

MovieResult MovieGraph::get_stop_time(double* out) const
{
    return get_duration(out);
}

MovieResult MovieGraph::get_current_position(double* out) const
{
    if (!out)
        return mov_e_pointer;
    std::lock_guard<std::mutex> lock(mutex_);
    double t = stream_time_locked();
    // The clock itself runs on past the end of the movie; the value reported is capped here.
    if (duration_ > 0.0)
        t = std::min(t, duration_);
    *out = t;
    return mov_ok;
}

// Moves the clock at once and leaves the decoder's seek to the movie thread. Of several calls made
// before that thread wakes, the last one wins. Events already queued stay in the queue.
MovieResult MovieGraph::put_current_position(double seconds)
{
    if (!connected_)
        return mov_e_wrong_state;
    if (!std::isfinite(seconds))
        return mov_e_invalidarg;
    seconds = std::max(0.0, seconds);
    if (duration_ > 0.0)
        seconds = std::min(seconds, duration_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        base_position_ = seconds;
        base_clock_ = std::chrono::steady_clock::now();
        seek_pending_ = true;
        seek_target_ = seconds;
        // Lets the thread go on after the stream has ended, which is what makes looping work.
        end_of_stream_ = false;
    }
    cv_.notify_all();
    return mov_ok;
}

MovieResult MovieGraph::get_event(int32_t* code, uint32_t timeout_ms)
{
    if (!code)
        return mov_e_pointer;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!events_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !events_.empty(); }))
        return mov_e_abort;
    *code = events_.front();
    events_.pop_front();
    return mov_ok;
}

uint64_t MovieGraph::frames_rendered() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_rendered_;
}

double MovieGraph::stream_time_locked() const
{
    if (state_ != State::running)
        return base_position_;
    return base_position_ + std::chrono::duration<double>(std::chrono::steady_clock::now() - base_clock_).count();
}

void MovieGraph::post_event_locked(int32_t code)
{
    events_.push_back(code);
    events_cv_.notify_all();
}

// Holds mutex_ except around seeking, decoding and rendering, so control calls need not wait for
// those. After each relock it tests quit_ and seek_pending_ again, since both may have changed
// meanwhile.
void MovieGraph::thread_main()
{
    Decoder& d = *decoder_;
    double discard_before = -1.0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [&] { return quit_ || seek_pending_ || (state_ == State::running && !end_of_stream_); });
        if (quit_)
            return;
        if (seek_pending_) {
            const double target = seek_target_;
            // Cleared before the lock is dropped, so a position put during d.seek() raises the
            // flag anew and is served on the next round.
            seek_pending_ = false;
            lock.unlock();
            d.seek(target);
            lock.lock();
            // Frames before the target are decoded but not shown (half a frame of tolerance).
            discard_before = target - d.frame_duration * 0.5;
            continue;
        }
        lock.unlock();
        double time = 0.0;
        const bool got = d.next(&time);
        lock.lock();
        if (quit_)
            return;
        // This test comes before got is looked at: an end found at the old position must not set
        // end_of_stream_ or post an event after a new position was put.
        if (seek_pending_)
            continue;
        if (!got) {
            end_of_stream_ = true;
            post_event_locked(movie_event_complete);
            continue;
        }
        // At 25 frames a second and a target of 1.0 the limit is 0.98: the frame at 0.96 is
        // dropped and the one at 1.0 is shown.
        if (time < discard_before)
            continue;
        // Wait for the frame's presentation time; a pause holds the frame, a seek drops it.
        while (!quit_ && !seek_pending_) {
            if (state_ == State::running) {
                const double now = stream_time_locked();
                // A late frame is shown at once and not dropped, so a slow renderer delays the
                // pictures but still gets them.
                if (now >= time)
                    break;
                cv_.wait_for(lock, std::chrono::duration<double>(time - now));
            } else {
                cv_.wait(lock);
            }
        }
        if (quit_)
            return;
        if (seek_pending_)
            continue;
        lock.unlock();
        MovieSample sample;
        // The sample points into the decoder's buffer, which the next decoded frame overwrites; a
        // renderer that needs the pixels after the call has to copy them.
        sample.data = d.rgb.data();
        sample.size = static_cast<int32_t>(d.rgb.size());
        sample.time = time;
        renderer_->do_render_sample(&sample);
        lock.lock();
        ++frames_rendered_;
    }
}

} // namespace plat
