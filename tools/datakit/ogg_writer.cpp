/*
 * Encodes interleaved PCM as an Ogg Vorbis stream in memory. ogg_vorbis_file sets up an Encoder,
 * puts the three Vorbis header packets on pages of their own, then feeds the samples in steps and
 * passes what comes out through analysis, bitrate management and paging. append_page copies each
 * finished page to the result and may restate the length on the last one. Encoder clears the
 * libraries' C state when the function returns.
 */
#include "tools/datakit/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace datakit {

namespace {

// Owns the encoder's C state for one file.
struct Encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // The two flags tell the destructor which parts were set up, as an early return can leave the
    // later ones untouched.
    bool dsp_ready = false;
    bool stream_ready = false;

    Encoder()
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder()
    {
        if (stream_ready)
            ogg_stream_clear(&stream);
        if (dsp_ready) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

// Appends the page; the last page (end of stream) gets `declared_frames` as its granule
// position when that is 0 or more, with its checksum made again.
void append_page(std::vector<uint8_t>& out, ogg_page& page, int64_t declared_frames)
{
    if (declared_frames >= 0 && ogg_page_eos(&page)) {
        // The granule position is bytes 6 to 13 of the page header, lowest byte first: 44100
        // (0xAC44) gives 44 AC and six zeros. The checksum covers the header, so it has to follow.
        for (int i = 0; i < 8; ++i)
            page.header[6 + i] = static_cast<unsigned char>(static_cast<uint64_t>(declared_frames) >> (8 * i));
        ogg_page_checksum_set(&page);
    }
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<uint8_t> ogg_vorbis_file(const std::vector<int16_t>& samples, int channels, int rate, float quality,
                                     int serial, int64_t declared_frames)
{
    std::vector<uint8_t> out;
    if (channels < 1)
        return out;
    Encoder e;
    if (vorbis_encode_init_vbr(&e.info, channels, rate, quality) != 0)
        return out;
    vorbis_comment_add_tag(&e.comment, "ENCODER", "tessaline datakit");
    if (vorbis_analysis_init(&e.dsp, &e.info) != 0)
        return out;
    vorbis_block_init(&e.dsp, &e.block);
    e.dsp_ready = true;
    ogg_stream_init(&e.stream, serial);
    e.stream_ready = true;

    ogg_packet ident, comm, code;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &ident, &comm, &code);
    ogg_stream_packetin(&e.stream, &ident);
    ogg_stream_packetin(&e.stream, &comm);
    ogg_stream_packetin(&e.stream, &code);
    ogg_page page;
    // Flushing closes the page early, so that the first audio packet starts a new one, as Vorbis
    // in Ogg requires.
    while (ogg_stream_flush(&e.stream, &page) != 0)
        append_page(out, page, declared_frames);

    // An incomplete last frame is dropped: 5 samples in 2 channels are 2 frames.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    constexpr size_t kStep = 1024;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min(kStep, frames - done);
        // Writing 0 tells the encoder that the input has ended. 2500 frames go in as 1024, 1024,
        // 452 and then this 0.
        if (n == 0) {
            vorbis_analysis_wrote(&e.dsp, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
            vorbis_analysis(&e.block, nullptr);
            vorbis_bitrate_addblock(&e.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
                ogg_stream_packetin(&e.stream, &packet);
                while (ogg_stream_pageout(&e.stream, &page) != 0) {
                    append_page(out, page, declared_frames);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
        // After the end of input there is nothing more to wait for, so a part-filled page is
        // forced out and the loop ends in any case.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&e.stream, &page) != 0) {
                append_page(out, page, declared_frames);
                if (ogg_page_eos(&page))
                    eos = true;
            }
            eos = true;
        }
    }
    return out;
}

} // namespace datakit
