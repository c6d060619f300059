// Loads arbitrary bytes as an IMG1 picture through a memory stream and through a file stream
// (the compressed block then goes through a read buffer), reads the bytes as a bounds list,
// and puts what loads through the row accessors, the bounds scan and a save/load round trip.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/bounds.h"
#include "engine/gfx/img.h"
#include "engine/gfx/img1_io.h"
#include "engine/io/stream.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace {

void exercise(QPic* a_pic)
{
    const int32_t w = a_pic->getwidth();
    const int32_t h = a_pic->getheight();
    const int32_t fmt = a_pic->getfmt();
    if (w > (1 << 12) || h > (1 << 12) || static_cast<int64_t>(w) * h > (1 << 18))
        return;
    if (fmt <= QFMT_ARGB16 || (fmt >= QFMT_P1 && fmt <= QFMT_P8)) {
        std::vector<uint8_t> row(static_cast<size_t>(w) * 4 + 8);
        for (int32_t y = -1; y <= h; ++y) {
            QImg::getline(a_pic, y, row.data(), static_cast<int32_t>(row.size()));
            if (fmt != QFMT_P2 && fmt != QFMT_P1 && !(fmt == QFMT_P4 && (w & 1)))
                QImg::setline(a_pic, y, row.data(), fmt <= QFMT_XRGB32 ? w * 4 : fmt == QFMT_ARGB16 ? w * 2 : w);
        }
    }
    if (fmt == QFMT_ARGB32 || fmt == QFMT_P8) {
        a_pic->build_bounds();
        QRect box;
        qimg_calc_bounds(a_pic, &box);
    }
    QMemoryStream* out = new QMemoryStream;
    a_pic->save_stream(out);
    out->seek(0, 0);
    if (QPic* again = qimg_load(out))
        again->release();
    out->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    tsl_fuzz_quiet();
    qbound_base_unit = 8;
    qbound_max_cells = 32;
    auto* bytes = const_cast<uint8_t*>(data);
    QLinkedMemoryStream* mem = QLinkedMemoryStream::create(static_cast<int32_t>(size), "fuzz", bytes);
    if (QPic* pic = qimg_load(mem)) {
        exercise(pic);
        pic->release();
    }
    mem->seek(0, 0);
    qbound_read_list(mem);
    mem->release();
    if (size > 0) {
        if (QFileStream* file = QFileStream::create_from_file(fmemopen(bytes, size, "rb"), "fuzz")) {
            if (QPic* pic = qimg_load(file))
                pic->release();
            file->release();
        }
    }
    return 0;
}
