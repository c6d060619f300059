// Thin wrappers over zlib that report failures through the error handler.
#pragma once

#include <cstdint>

class QMemoryStream;
class QStream;

// Deflate codes at most 258 bytes in two bits, so no zlib or raw deflate stream inflates more
// than 1032-fold: the most a size read from a file can claim for its packed bytes.
constexpr int64_t kQZlibMaxRatio = 1032;

// zlib-format compression at level 1; the compressed length, or 0 after a report.
int32_t qzlib_compress2(void* a_dst, int32_t a_dst_capacity, const void* a_src, int32_t a_src_len);
// zlib-format decompression; the uncompressed length, or 0 after a report.
int32_t qzlib_uncompress(void* a_dst, int32_t a_dst_capacity, const void* a_src, int32_t a_src_len);
// Inflates a_in from its position into a_out: a zlib stream with a_zlib_header, raw deflate
// without. Returns the bytes written, or 0 after a report.
int32_t qzlib_uncompress_stream(QStream* a_in, QStream* a_out, bool a_zlib_header);
// The same with an upper bound: true when the data ended within a_limit bytes; data that would
// inflate to more is refused (reported, false) without writing more than a_limit bytes.
// a_total receives the bytes written either way.
bool qzlib_inflate_stream(QStream* a_in, QStream* a_out, bool a_zlib_header, int32_t a_limit, int32_t* a_total);
// Inflates a_src_len bytes held in memory into a_out, which then holds exactly the bytes
// inflated. The output starts at a_size_hint bytes of room and doubles as needed, but data that
// would inflate to more than a_limit bytes is refused. Returns the bytes inflated, or -1 after a
// report (damaged data, data that ends early, more than a_limit).
int32_t qzlib_inflate_memory(const void* a_src, int32_t a_src_len, bool a_zlib_header, QMemoryStream* a_out,
                             int32_t a_size_hint, int32_t a_limit);
