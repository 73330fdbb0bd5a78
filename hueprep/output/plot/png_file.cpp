/*
 * Streams a picture to a descriptor as a PNG, one row at a time, so that neither the whole
 * converted picture nor its compressed form is held in memory. The signature and header go out
 * first, then each row is repacked, fed to one continuous deflate stream and written as data
 * chunks, and an empty end chunk closes the file. A failure midway leaves what was already written
 * in the descriptor.
 */
#include "hueprep/output/plot/png_file.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "hueprep/base/write_all.h"

namespace hueprep::plot {
namespace {

// PNG integers are big-endian whatever the machine: 1600 is stored as the bytes 0, 0, 6, 64.
void put32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// A chunk: its length, type and data, and the CRC-32 of type and data.
bool write_chunk(int fd, const char* type, const unsigned char* data, std::uint32_t size) {
  unsigned char head[8], tail[4];
  put32(head, size);
  std::memcpy(head + 4, type, 4);
  // The length is left out of the checksum. The first result seeds the second call, so the two
  // pieces are summed as if contiguous.
  std::uint32_t crc = crc32_gzip_refl(0, head + 4, 4);
  crc = crc32_gzip_refl(crc, data, size);
  put32(tail, crc);
  return write_all(fd, head, 8) && write_all(fd, data, size) && write_all(fd, tail, 4);
}

bool write_picture(int fd, const unsigned char* pixels, int width, int height, int stride,
                   std::string& why) {
  // Reads errno, so it must run straight after the failed write, before another call can change
  // it.
  auto failed = [&why] {
    why = std::strerror(errno);
    return false;
  };
  static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  unsigned char header[13];
  put32(header, static_cast<std::uint32_t>(width));
  put32(header + 4, static_cast<std::uint32_t>(height));
  header[8] = 8;   // bits per sample
  header[9] = 2;   // RGB
  header[10] = 0;  // deflate
  header[11] = 0;  // the adaptive filters; each row says "none"
  header[12] = 0;  // not interlaced
  if (!write_all(fd, signature, sizeof signature) || !write_chunk(fd, "IHDR", header, 13))
    return failed();

  // The rows, each a filter byte and its RGB bytes, deflated as a zlib
  // stream into IDAT chunks as the output fills.
  isal_zstream stream;
  // Sets the stream's defaults, so the fields below must be assigned after it.
  isal_deflate_init(&stream);
  stream.gzip_flag = IGZIP_ZLIB;
  stream.level = 1;
  // Level 1 needs this working memory, which has to outlive the stream's use of it.
  std::vector<unsigned char> level(ISAL_DEF_LVL1_DEFAULT);
  stream.level_buf = level.data();
  stream.level_buf_size = static_cast<std::uint32_t>(level.size());
  std::vector<unsigned char> row(1 + 3 * static_cast<std::size_t>(width));
  std::vector<unsigned char> out(1 << 16);
  for (int y = 0; y < height; ++y) {
    // Rows are found by stride, not width, so any padding at a row's end is skipped.
    const auto* p = reinterpret_cast<const std::uint32_t*>(pixels + y * stride);
    row[0] = 0;
    for (int x = 0; x < width; ++x) {
      row[1 + 3 * static_cast<std::size_t>(x)] = static_cast<unsigned char>(p[x] >> 16);
      row[2 + 3 * static_cast<std::size_t>(x)] = static_cast<unsigned char>(p[x] >> 8);
      row[3 + 3 * static_cast<std::size_t>(x)] = static_cast<unsigned char>(p[x]);
    }
    stream.next_in = row.data();
    stream.avail_in = static_cast<std::uint32_t>(row.size());
    // Marks the last row, so that the compressor finishes the stream and adds the zlib trailer.
    stream.end_of_stream = y == height - 1;
    // A row may yield no output yet, or more than one buffer of it. Earlier rows loop until their
    // input is consumed; the last one continues until the stream's end state, since compressed
    // bytes can remain after the input runs out.
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<std::uint32_t>(out.size());
      if (isal_deflate(&stream) != COMP_OK) {
        why = "cannot compress the picture";
        return false;
      }
      const auto produced = static_cast<std::uint32_t>(out.size() - stream.avail_out);
      if (produced > 0 && !write_chunk(fd, "IDAT", out.data(), produced)) return failed();
    } while (stream.avail_in > 0 ||
             (stream.end_of_stream && stream.internal_state.state != ZSTATE_END));
  }
  if (!write_chunk(fd, "IEND", nullptr, 0)) return failed();
  return true;
}

}  // namespace

bool write_png(int fd, const unsigned char* pixels, int width, int height, int stride,
               std::string& why) {
  // The buffers are allocated after the header is written, so running out of memory can also leave
  // a partial file.
  try {
    return write_picture(fd, pixels, width, height, stride, why);
  } catch (const std::bad_alloc&) {  // the deflate's buffers
    why = std::strerror(ENOMEM);
    return false;
  }
}

}  // namespace hueprep::plot
