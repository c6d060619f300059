/*
 * Encodes a list of pixel frames into an AVI file through FFmpeg, and can then rewrite the size
 * its headers declare. write_movie calls write_movie_file, which opens the encoders, writes the
 * header, passes each frame through encode, flushes and writes the trailer. Only after the file is
 * closed does declare_size patch it on disk. Inside, failures travel as FFmpeg's negative error
 * codes, which write_movie turns into a bool and a text. The unique_ptr deleters release the
 * FFmpeg objects on whichever return is taken.
 */
#include "tools/datakit/movie_writer.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace datakit {

namespace {

struct OutputCloser {
    void operator()(AVFormatContext* a_fmt) const
    {
        // The output is open only between avio_open and the final avio_closep, which sets pb back
        // to null, so this runs only when a step in between has failed.
        if (a_fmt->pb)
            avio_closep(&a_fmt->pb);
        avformat_free_context(a_fmt);
    }
};
struct CodecFreer {
    void operator()(AVCodecContext* a_c) const { avcodec_free_context(&a_c); }
};
struct FrameFreer {
    void operator()(AVFrame* a_f) const { av_frame_free(&a_f); }
};
struct PacketFreer {
    void operator()(AVPacket* a_p) const { av_packet_free(&a_p); }
};
struct SwsFreer {
    void operator()(SwsContext* a_s) const { sws_freeContext(a_s); }
};

using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;

// Sends a frame (null: flush) and writes every packet the encoder gives back: 0, or FFmpeg's
// error code.
int encode(AVFormatContext* a_fmt, AVCodecContext* a_codec, AVStream* a_stream, AVFrame* a_frame, AVPacket* a_pkt)
{
    if (const int sent = avcodec_send_frame(a_codec, a_frame); sent < 0)
        return sent;
    for (;;) {
        const int r = avcodec_receive_packet(a_codec, a_pkt);
        // EAGAIN means the encoder wants another frame before it gives more, EOF that a flush is
        // complete; one frame may thus yield no packet or several.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return 0;
        if (r < 0)
            return r;
        // Packets carry the encoder's time base, but the muxer may have replaced the stream's when
        // the header was written. At 25 fps a pts of 3 is 3/25 s, and it must still mean that
        // after conversion.
        av_packet_rescale_ts(a_pkt, a_codec->time_base, a_stream->time_base);
        a_pkt->stream_index = a_stream->index;
        if (const int written = av_interleaved_write_frame(a_fmt, a_pkt); written < 0)
            return written;
    }
}

AVPixelFormat pick_format(const AVCodec* a_codec)
{
    if (!a_codec->pix_fmts)
        return AV_PIX_FMT_BGR24;
    // The encoder's own list order decides among the four RGB layouts, which avoid a conversion to
    // another colour model; the list ends with AV_PIX_FMT_NONE.
    for (const AVPixelFormat* f = a_codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_BGR0 || *f == AV_PIX_FMT_BGRA || *f == AV_PIX_FMT_BGR24 || *f == AV_PIX_FMT_RGB24)
            return *f;
    return a_codec->pix_fmts[0];
}

// The work of write_movie: 0, or FFmpeg's error code (a system error number as AVERROR(errno)).
int write_movie_file(const std::string& a_path, const MovieSpec& a_spec,
                     const std::vector<std::vector<uint32_t>>& a_frames)
{
    if (a_spec.width <= 0 || a_spec.height <= 0 || a_spec.fps <= 0)
        return AVERROR(EINVAL);
    // This level is global to the process, so other FFmpeg users in it fall silent as well.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* raw = nullptr;
    if (const int r = avformat_alloc_output_context2(&raw, nullptr, "avi", a_path.c_str()); r < 0 || !raw)
        return r < 0 ? r : AVERROR(ENOMEM);
    std::unique_ptr<AVFormatContext, OutputCloser> fmt(raw);

    const AVCodec* vcodec = avcodec_find_encoder_by_name(a_spec.codec.c_str());
    if (!vcodec)
        return AVERROR_ENCODER_NOT_FOUND;
    // The format context owns its streams. The video stream is created first, which gives it index
    // 0 and makes its "strf" chunk the first one, as declare_size expects.
    AVStream* vstream = avformat_new_stream(fmt.get(), nullptr);
    CodecPtr venc(avcodec_alloc_context3(vcodec));
    if (!vstream || !venc)
        return AVERROR(ENOMEM);
    venc->width = a_spec.width;
    venc->height = a_spec.height;
    venc->time_base = AVRational{1, a_spec.fps};
    venc->framerate = AVRational{a_spec.fps, 1};
    venc->pix_fmt = pick_format(vcodec);
    venc->gop_size = 1;
    // Must be set before avcodec_open2, since the encoder builds its global header while opening.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
        venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int r = avcodec_open2(venc.get(), vcodec, nullptr); r < 0)
        return r;
    if (const int r = avcodec_parameters_from_context(vstream->codecpar, venc.get()); r < 0)
        return r;
    vstream->time_base = venc->time_base;

    AVStream* astream = nullptr;
    CodecPtr aenc;
    if (a_spec.with_sound) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        if (!acodec)
            return AVERROR_ENCODER_NOT_FOUND;
        astream = avformat_new_stream(fmt.get(), nullptr);
        aenc.reset(avcodec_alloc_context3(acodec));
        if (!astream || !aenc)
            return AVERROR(ENOMEM);
        aenc->sample_rate = 22050;
        aenc->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&aenc->ch_layout, 1);
        aenc->time_base = AVRational{1, 22050};
        if (const int r = avcodec_open2(aenc.get(), acodec, nullptr); r < 0)
            return r;
        if (const int r = avcodec_parameters_from_context(astream->codecpar, aenc.get()); r < 0)
            return r;
        astream->time_base = aenc->time_base;
    }

    if (const int r = avio_open(&fmt->pb, a_path.c_str(), AVIO_FLAG_WRITE); r < 0)
        return r;
    if (const int r = avformat_write_header(fmt.get(), nullptr); r < 0)
        return r;

    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
    std::unique_ptr<SwsContext, SwsFreer> sws(sws_getContext(a_spec.width, a_spec.height, AV_PIX_FMT_BGRA, a_spec.width,
                                                             a_spec.height, venc->pix_fmt, SWS_POINT, nullptr, nullptr,
                                                             nullptr));
    if (!frame || !pkt || !sws)
        return AVERROR(ENOMEM);
    frame->format = venc->pix_fmt;
    frame->width = a_spec.width;
    frame->height = a_spec.height;
    if (const int r = av_frame_get_buffer(frame.get(), 0); r < 0)
        return r;

    // At 25 fps this is 882 samples beside each picture.
    const int samples_per_frame = 22050 / a_spec.fps;
    int64_t sample_pts = 0;
    for (size_t i = 0; i < a_frames.size(); ++i) {
        const std::vector<uint32_t>& src = a_frames[i];
        // sws_scale would read beyond the end of a shorter frame. The product is taken as size_t,
        // so it does not overflow int.
        if (src.size() != static_cast<size_t>(a_spec.width) * a_spec.height)
            return AVERROR(EINVAL);
        // The encoder may still hold a reference to the buffer of the last frame; this makes a
        // fresh one instead of drawing over it.
        if (const int r = av_frame_make_writable(frame.get()); r < 0)
            return r;
        // 0x00RRGGBB words are bytes B, G, R, 0 in memory: BGRA with an alpha of 0 (ignored).
        const uint8_t* in[4] = {reinterpret_cast<const uint8_t*>(src.data()), nullptr, nullptr, nullptr};
        const int in_stride[4] = {a_spec.width * 4, 0, 0, 0};
        sws_scale(sws.get(), in, in_stride, 0, a_spec.height, frame->data, frame->linesize);
        frame->pts = static_cast<int64_t>(i);
        if (const int r = encode(fmt.get(), venc.get(), vstream, frame.get(), pkt.get()); r < 0)
            return r;
        if (aenc) {
            std::unique_ptr<AVFrame, FrameFreer> sound(av_frame_alloc());
            if (!sound)
                return AVERROR(ENOMEM);
            sound->format = AV_SAMPLE_FMT_S16;
            sound->sample_rate = 22050;
            av_channel_layout_default(&sound->ch_layout, 1);
            sound->nb_samples = samples_per_frame;
            if (const int r = av_frame_get_buffer(sound.get(), 0); r < 0)
                return r;
            auto* pcm = reinterpret_cast<int16_t*>(sound->data[0]);
            // sample_pts carries on from frame to frame, so the sine has no jump at the joins. A
            // step of 0.1 radians at 22050 Hz is a tone of about 351 Hz, with a peak of 1000 out
            // of 32767.
            for (int s = 0; s < samples_per_frame; ++s)
                pcm[s] = static_cast<int16_t>(1000.0 * std::sin((sample_pts + s) * 0.1));
            sound->pts = sample_pts;
            sample_pts += samples_per_frame;
            if (const int r = encode(fmt.get(), aenc.get(), astream, sound.get(), pkt.get()); r < 0)
                return r;
        }
    }
    // A null frame puts the encoder in draining mode, so no more frames can follow; the packets it
    // held back must be written before the trailer.
    if (const int r = encode(fmt.get(), venc.get(), vstream, nullptr, pkt.get()); r < 0)
        return r;
    if (aenc)
        if (const int r = encode(fmt.get(), aenc.get(), astream, nullptr, pkt.get()); r < 0)
            return r;
    if (const int r = av_write_trailer(fmt.get()); r < 0)
        return r;
    // The last buffered bytes reach the file only when it is closed.
    return avio_closep(&fmt->pb);
}

// Makes the written file's headers declare another frame size: the main header ("avih": width
// and height at bytes 32 and 36 of its data) and the first stream format ("strf", the video's
// bitmap header: width and height at bytes 4 and 8). False when the file has neither.
bool declare_size(const std::string& a_path, int a_width, int a_height)
{
    std::fstream file(a_path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string text(bytes.begin(), bytes.end());
    const size_t avih = text.find("avih");
    const size_t strf = text.find("strf");
    // strf + 20 is the end of the last field patched there: 8 bytes of chunk tag and length, 8
    // bytes into the data, and 4 for the height.
    if (!file || avih == std::string::npos || strf == std::string::npos || strf + 20 > text.size())
        return false;
    const auto put = [&](size_t a_at, int a_value) {
        // Little-endian, as RIFF numbers are: 640 (0x280) becomes 80 02 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[a_at + i] = static_cast<char>(static_cast<uint32_t>(a_value) >> (8 * i));
    };
    put(avih + 8 + 32, a_width);
    put(avih + 8 + 36, a_height);
    put(strf + 8 + 4, a_width);
    put(strf + 8 + 8, a_height);
    file.clear();
    // Reading left the position at the end. The same number of bytes is written back over the old
    // ones, so no chunk length or offset changes.
    file.seekp(0);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

} // namespace

bool write_movie(const std::string& a_path, const MovieSpec& a_spec, const std::vector<std::vector<uint32_t>>& a_frames,
                 std::string* a_error)
{
    int result = write_movie_file(a_path, a_spec, a_frames);
    // Both declared sizes must be above 0; with just one set the headers keep the real size.
    if (result >= 0 && a_spec.declared_width > 0 && a_spec.declared_height > 0
        && !declare_size(a_path, a_spec.declared_width, a_spec.declared_height))
        result = AVERROR_INVALIDDATA;
    if (result < 0 && a_error) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        *a_error = text;
    }
    return result >= 0;
}

} // namespace datakit
