// The line reader on a small buffer and sources that deliver their bytes in
// awkward pieces; the format detection; the second-thread reader against a
// direct reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "command_output.h"
#include "hueprep/source/compression.h"
#include "hueprep/source/line_reader.h"
#include "hueprep/source/text_check.h"
#include "hueprep/source/threaded_source.h"
#include "memory_source.h"
#include "no_threads.h"

namespace source_test {
namespace {

using namespace hueprep;

struct reading {
  std::vector<std::string> lines;
  line_status last = line_status::ok;
  std::uint64_t bytes = 0;
};

reading read_lines(byte_source& source, std::size_t capacity) {
  std::vector<char> buffer(capacity);
  line_reader reader(source, buffer.data(), capacity);
  reading r;
  std::string_view line;
  while ((r.last = reader.next(line)) == line_status::ok) r.lines.emplace_back(line);
  r.bytes = reader.bytes_read();
  return r;
}

TEST(LineReader, EdgesOfASmallBuffer) {
  constexpr std::size_t capacity = 16;
  const std::string full(capacity, 'f');
  struct Case {
    const char* what;
    std::string data;
    std::size_t step;
    std::vector<std::string> lines;
    bool fails = false;
  } cases[] = {
      {"an empty source", "", 64, {}},
      {"short lines", "a\nbb\n\nccc\n", 64, {"a", "bb", "", "ccc"}},
      {"a line split across reads", "abcdefgh\nij\n", 5, {"abcdefgh", "ij"}},
      {"one byte per read", "abc\nde\n\nf", 1, {"abc", "de", "", "f"}},
      {"a line of the buffer's size", full + "\nnext\n", 64, {full, "next"}},
      {"a line of the buffer's size, one byte per read", full + "\nnext\n", 1, {full, "next"}},
      {"a line one byte shorter than the buffer",
       full.substr(1) + "\nnext\n",
       3,
       {full.substr(1), "next"}},
      {"a line longer than the buffer: its start, the rest skipped",
       "x\n" + full + "tail of it\nnext\n",
       7,
       {"x", full, "next"}},
      {"a line of the buffer's size without its line end", full, 4, {full}},
      {"a last line without its line end", "a\nlast", 64, {"a", "last"}},
      {"CR LF: the CR stays in the line", "a\r\nb\r\n", 64, {"a\r", "b\r"}},
      {"a failure after two lines", "a\nb\nc", 64, {"a", "b"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    memory_source source(c.data, c.step, c.fails);
    const reading r = read_lines(source, capacity);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.last, c.fails ? line_status::failed : line_status::end);
    if (!c.fails) {
      EXPECT_EQ(r.bytes, c.data.size());
    }
  }
}

// Every piece size, against lines split by hand, over data with lines of
// every length up to past the buffer's.
TEST(LineReader, SameLinesWhateverThePieces) {
  constexpr std::size_t capacity = 32;
  std::mt19937 rng(7);
  std::string data;
  std::vector<std::string> expected;
  for (int k = 0; k < 300; ++k) {
    std::string line(rng() % 50, 'a');
    for (char& ch : line) ch = static_cast<char>('a' + rng() % 26);
    data += line + '\n';
    expected.push_back(line.substr(0, capacity));
  }
  for (std::size_t step = 1; step <= 70; ++step) {
    SCOPED_TRACE(step);
    memory_source source(data, step);
    EXPECT_EQ(read_lines(source, capacity).lines, expected);
  }
}

// A line longer than the buffer is marked cut; its rest is skipped, or,
// when asked for, gathered behind it, up to a bound.
TEST(LineReader, CutLinesAreMarkedAndTheirRestTakenWhenAsked) {
  constexpr std::size_t capacity = 16;
  const std::string full(capacity, 'f'), long_line = full + "and the rest of it";
  struct Case {
    const char* what;
    std::string data;
    std::size_t most;                // the bound given to rest()
    std::vector<std::string> lines;  // each line, whole or as far as it is taken
    std::vector<bool> cut;           // whether next() marked it cut
    bool fails = false;
  } cases[] = {
      {"short lines: none cut", "a\nbb\n", 100, {"a", "bb"}, {false, false}},
      {"a long line, then a short one",
       "x\n" + long_line + "\nnext\n",
       100,
       {"x", long_line, "next"},
       {false, true, false}},
      {"a line of the buffer's size: marked, its rest empty",
       full + "\nnext\n",
       100,
       {full, "next"},
       {true, false}},
      {"a long last line without its line end",
       "x\n" + long_line,
       100,
       {"x", long_line},
       {false, true}},
      {"a line three buffers long",
       std::string(50, 'z') + "\n",
       100,
       {std::string(50, 'z')},
       {true}},
      {"a line longer than the bound: the rest skipped",
       long_line + "\nnext\n",
       20,
       {"(too long)", "next"},
       {true, false}},
      {"a line as long as the bound",
       long_line + "\nnext\n",
       long_line.size(),
       {long_line, "next"},
       {true, false}},
      {"a failure inside a long line", "x\n" + long_line, 100, {"x", full}, {false, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t step : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
      SCOPED_TRACE(step);
      // A failing source fails after its data, inside the long line.
      memory_source source(c.data, step, c.fails);
      std::vector<char> buffer(capacity);
      line_reader reader(source, buffer.data(), capacity);
      std::vector<std::string> lines;
      std::vector<bool> cut;
      std::string_view line;
      line_status got;
      while ((got = reader.next(line)) == line_status::ok) {
        cut.push_back(reader.cut());
        std::string whole(line);
        if (reader.cut()) {
          const auto rest = reader.rest(whole, c.most);
          if (rest == line_reader::rest_status::failed) {
            got = line_status::failed;
            lines.push_back(whole.substr(0, capacity));
            break;
          }
          if (rest == line_reader::rest_status::too_long) {
            // As much of it as was gathered, within the bound.
            EXPECT_LE(whole.size(), c.most);
            EXPECT_EQ(whole.substr(0, capacity), full);
            whole = "(too long)";
          }
        }
        lines.push_back(whole);
      }
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(cut, c.cut);
      EXPECT_EQ(got, c.fails ? line_status::failed : line_status::end);
      if (c.fails) {
        EXPECT_STREQ(reader.failure(), "scripted failure");
      }
    }
  }
}

TEST(Compression, ToldByTheFirstBytesOnly) {
  struct Case {
    std::string head;
    compression format;
  } cases[] = {
      {std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10), compression::gzip},
      {std::string("\x1f\x8b\x07\0\0\0\0\0\0\x03", 10),
       compression::none},  // no other method exists
      {std::string("\x1f\x8b", 2), compression::none},
      {"BZh91AY&SY", compression::bzip2},
      {std::string("BZh9\x17\x72\x45\x38\x50\x90", 10), compression::bzip2},  // an empty stream
      {"BZh9 hello", compression::none},
      {"BZh91AY&S", compression::none},
      {"BZh01AY&SY", compression::none},
      {std::string("\xfd"
                   "7zXZ\0\0\x04",
                   8),
       compression::xz},
      {"\xfd"
       "7zXZ",
       compression::none},
      {"\x28\xb5\x2f\xfd\x24", compression::zstd},
      {"\x5e\x2a\x4d\x18\x00", compression::zstd_or_lz4},  // a skippable frame
      {"\x28\xb5\x2f", compression::none},
      {"\x04\x22\x4d\x18\x64\x40", compression::lz4},
      {"\x04\x22\x4d", compression::none},
      {"SDSS J012345.67+012345.6 1237650000000000000", compression::none},
      {"", compression::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        detect_compression(reinterpret_cast<const unsigned char*>(c.head.data()), c.head.size()),
        c.format)
        << c.head;
  }
}

// The second thread hands out the same bytes, and the same end or failure,
// as the source read directly, over several chunks.
TEST(ThreadedSource, SameBytesAsTheSourceItself) {
  std::mt19937 rng(3);
  std::string data(threaded_source::chunk_size * 5 + 12345, '\0');
  for (char& ch : data) ch = static_cast<char>(rng() % 64 == 0 ? '\n' : 'a' + rng() % 26);
  for (const bool fails : {false, true}) {
    for (const std::size_t step : {std::size_t{1} << 20, std::size_t{4093}}) {
      SCOPED_TRACE(step);
      memory_source direct(data, step, fails), inner(data, step, fails);
      threaded_source ahead(inner);
      const reading a = read_lines(direct, 4096), b = read_lines(ahead, 4096);
      EXPECT_EQ(a.lines, b.lines);
      EXPECT_EQ(a.last, b.last);
      EXPECT_EQ(b.last, fails ? line_status::failed : line_status::end);
      if (fails) {
        EXPECT_STREQ(ahead.failure(), "scripted failure");
      }
    }
  }
}

// Stopping early: the second thread is stopped and joined while it still
// has data to read.
TEST(ThreadedSource, StopsWhenDestroyedEarly) {
  memory_source inner(std::string(threaded_source::chunk_size * 20, 'x'), 65536);
  threaded_source ahead(inner);
  char some[100];
  EXPECT_EQ(ahead.read(some, sizeof some), 100);
}

// No thread to be had: the source is read directly, the same bytes and the
// same end or failure. The exit status says which check failed.
int read_without_threads() {
  if (!make_threads_impossible()) return 2;
  const std::string data(threaded_source::chunk_size * 2 + 777, 'x');
  for (const bool fails : {false, true}) {
    memory_source direct(data + "\n", 4093, fails);
    memory_source inner(data + "\n", 4093, fails);
    threaded_source ahead(inner);
    if (ahead.reads_ahead()) return 3;
    const reading a = read_lines(direct, 4096), b = read_lines(ahead, 4096);
    if (a.lines != b.lines || a.last != b.last) return 4;
    if (fails && std::string(ahead.failure()) != "scripted failure") return 5;
  }
  return 0;
}

TEST(ThreadedSourceDeathTest, WithoutAThreadReadsTheSourceDirectly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(read_without_threads()), ::testing::ExitedWithCode(0), "");
}

std::string decompressed(const std::string& compressed, std::size_t step, bool& failed) {
  memory_source source(compressed, step);
  const auto format = detect_compression(reinterpret_cast<const unsigned char*>(compressed.data()),
                                         std::min(compressed.size(), compression_magic_size));
  const auto decompressor = make_decompressor(format, source);
  std::string text;
  char buffer[1000];
  std::ptrdiff_t n;
  while ((n = decompressor->read(buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  failed = n < 0;
  return text;
}

// Compressed bytes that arrive a few at a time, as they may from a pipe,
// give the same text as when they arrive whole: headers, blocks and trailers
// split anywhere.
TEST(Decompressors, SameTextWhateverThePieces) {
  std::string text;
  for (int k = 0; k < 400; ++k)
    text += "line " + std::to_string(k * 7919 % 1000) + " of the text\n";
  const std::string file = testing::TempDir() + "hueprep-pieces.txt";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  const std::string gzip = output_of("gzip -c --no-name < " + file);
  // A gzip header with every optional field: extra data, a name, a comment
  // and the header's CRC (the low half of the CRC-32 of the bytes before
  // it), before the same deflate data.
  const std::string full_header = std::string("\x1f\x8b\x08\x1e\0\0\0\0\0\x03\x04\0abcd", 16) +
                                  std::string("name\0comment\0\xe2\x48", 15) + gzip.substr(10);
  // A skippable frame of zstd and lz4 alike: its magic, its size, 20 bytes.
  const std::string skippable =
      std::string("\x50\x2a\x4d\x18\x14\0\0\0", 8) + "twenty bytes skipped";
  struct Case {
    const char* what;
    std::string compressed, text;
  } cases[] = {
      {"gzip", output_of("gzip -c < " + file), text},
      {"gzip, two members", gzip + gzip, text + text},
      {"gzip, every header field", full_header, text},
      {"bzip2, two streams", output_of("bzip2 -c < " + file) + output_of("bzip2 -c < " + file),
       text + text},
      {"xz, two streams", output_of("xz -c < " + file) + output_of("xz -c < " + file), text + text},
      {"zstd, two frames", output_of("zstd -q -c < " + file) + output_of("zstd -q -c < " + file),
       text + text},
      {"gzip, zero bytes after the end", gzip + std::string(1000, '\0'), text},
      {"xz, stream padding between and after streams",
       output_of("xz -c < " + file) + std::string(8, '\0') + output_of("xz -c < " + file) +
           std::string(4, '\0'),
       text + text},
      // A skippable frame first: the frame after it tells zstd from lz4.
      {"lz4 after two skippable frames",
       skippable + std::string("\x5f\x2a\x4d\x18\0\0\0\0", 8) + output_of("lz4 -q -c < " + file),
       text},
      {"zstd after a skippable frame", skippable + output_of("zstd -q -c < " + file), text},
      {"skippable frames alone", skippable + skippable, ""},
      {"lz4, two frames and a skippable one",
       output_of("lz4 -q -c < " + file) + std::string("\x5a\x2a\x4d\x18\x03\0\0\0abc", 11) +
           output_of("lz4 -q -c < " + file),
       text + text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.compressed.size(), 20u);
    for (std::size_t step : {std::size_t{1} << 20, std::size_t{1}, std::size_t{2}, std::size_t{3},
                             std::size_t{7}, std::size_t{10}, std::size_t{16}, std::size_t{100}}) {
      SCOPED_TRACE(step);
      bool failed;
      EXPECT_EQ(decompressed(c.compressed, step, failed), c.text);
      EXPECT_FALSE(failed);
    }
  }
  std::remove(file.c_str());
}

// After skippable frames comes a zstd or lz4 frame, or nothing; anything
// else, or frames cut short, fail with the reason however the bytes arrive.
TEST(Decompressors, AfterSkippableFramesComesZstdOrLz4) {
  const std::string frame = std::string("\x53\x2a\x4d\x18\x03\0\0\0", 8) + "abc";
  struct Case {
    const char* what;
    std::string compressed;
    const char* failure;
  } cases[] = {
      {"text after it", frame + "plain text\n",
       "neither zstd nor lz4 data after a skippable frame"},
      {"gzip after it", frame + "\x1f\x8b\x08\x08",
       "neither zstd nor lz4 data after a skippable frame"},
      {"its data cut short", frame.substr(0, 10),
       "unexpected end of the data in a skippable frame"},
      {"its size cut short", frame.substr(0, 6), "unexpected end of the data in a skippable frame"},
      {"a magic number cut short after it", frame + "\x28\xb5",
       "unexpected end of the data in a skippable frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
      SCOPED_TRACE(step);
      memory_source source(c.compressed, step);
      const auto decompressor = make_decompressor(compression::zstd_or_lz4, source);
      char buffer[100];
      EXPECT_EQ(decompressor->read(buffer, sizeof buffer), -1);
      EXPECT_STREQ(decompressor->failure(), c.failure);
    }
  }
}

// What libzstd checks of a zstd frame only when it arrives whole -- the
// size of its content, its header, what a frame of no content holds, its
// format -- fails the reading however the bytes arrive.
TEST(Decompressors, ZstdFramesAreCheckedHoweverTheBytesArrive) {
  // A frame of one segment, its size in one byte, and one raw block.
  const auto frame = [](int declared, const std::string& content) {
    const char block = static_cast<char>(content.size() << 3 | 1);  // raw, the last
    return std::string("\x28\xb5\x2f\xfd\x20", 5) + static_cast<char>(declared) + block +
           std::string(2, '\0') + content;
  };
  const std::string skippable = std::string("\x5e\x2a\x4d\x18\x02\0\0\0", 8) + "ab";
  const char* corrupt = "invalid zstd data (Data corruption detected)";
  struct Case {
    const char* what;
    std::string compressed;
    const char* result;  // the text, or the failure
    bool fails;
  } cases[] = {
      {"as declared", frame(3, "abc"), "abc", false},
      {"as declared, a skippable frame between", frame(3, "abc") + skippable + frame(3, "abc"),
       "abcabc", false},
      {"nothing of 128 declared", frame(128, ""), corrupt, true},
      {"fewer than declared", frame(5, "abc"), corrupt, true},
      {"more than declared", frame(2, "abc"), corrupt, true},
      {"the second frame fewer", frame(3, "abc") + frame(4, "abc"), corrupt, true},
      // The magic number of zstd 0.7's frames, which libzstd reads only
      // when the whole frame comes at once.
      {"a legacy frame after one", frame(3, "abc") + std::string("\x27\xb5\x2f\xfd\0\0\0\0\0", 9),
       "text after the end of the zstd data", true},
      // A frame that declares no content, with an RLE block of no bytes,
      // which libzstd takes whole and refuses in pieces.
      {"an RLE block where no content is declared",
       frame(3, "abc") + std::string("\x28\xb5\x2f\xfd\x20\0\x03\0\0\0", 10), corrupt, true},
      // A compressed block of no bytes in a frame that declares no content,
      // which libzstd refuses whole and takes in pieces.
      {"a compressed block of no bytes", std::string("\x28\xb5\x2f\xfd\x20\0\x05\0\0", 9), corrupt,
       true},
      // A header of 18 bytes with its reserved bit set, which libzstd takes
      // when its first 17 bytes come alone.
      {"a reserved bit set in the header",
       std::string("\x28\xb5\x2f\xfd\xdb\x2e\x01\0\x60\x31\x41\x59\x26\x53\x59\0\0\x27", 18) +
           std::string("\xb5\x2f\xfd\0\x10\0\0\0", 8),
       "invalid zstd data (Unsupported frame parameter)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t step :
         {std::size_t{1}, std::size_t{3}, std::size_t{17}, std::size_t{1000}}) {
      SCOPED_TRACE(step);
      memory_source source(c.compressed, step);
      const auto decompressor = make_decompressor(compression::zstd, source);
      std::string text;
      char buffer[100];
      std::ptrdiff_t n;
      while ((n = decompressor->read(buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
      EXPECT_EQ(n, c.fails ? -1 : 0);
      EXPECT_EQ(c.fails ? std::string(decompressor->failure()) : text, c.result);
    }
  }
}

// Where the first bytes of a catalogue are no text, its reading fails with
// the reason, however the bytes arrive; text passes unchanged.
TEST(TextCheck, SameVerdictWhateverThePieces) {
  const std::string text(6000, 'a');
  std::string late_nul = text;
  late_nul[4000] = '\0';
  std::string tar(600, 'x');
  tar.replace(257, 5, "ustar");
  struct Case {
    const char* what;
    std::string data;
    const char* failure;  // nullptr: read through unchanged
  } cases[] = {
      {"text", text + "\tcr\r\n", nullptr},
      {"a NUL past the checked bytes", text.substr(0, 4096) + '\0', nullptr},
      {"a NUL at the last checked byte", text.substr(0, 4095) + '\0',
       "binary data (a NUL byte at byte 4096): not a catalogue"},
      {"a NUL after 4000 bytes", late_nul,
       "binary data (a NUL byte at byte 4001): not a catalogue"},
      {"a control character", "ab\x01",
       "binary data (control character 0x01 at byte 3): not a catalogue"},
      {"a zip archive", "PK\x03\x04rest", "zip archive: not a catalogue; unpack it first"},
      {"a tar archive", tar, "tar archive: not a catalogue; unpack it first"},
      {"an HDF5 file", "\x89HDF\r\n\x1a\n",
       "HDF5 file: not a catalogue; export the table as text first"},
      {"empty", "", nullptr},
      {"lines that end in a CR alone", "#Table1\ra,b\r1,2\r",
       "lines that end in a CR alone (classic Mac OS text): not read; convert the line ends "
       "first (tr '\\r' '\\n')"},
      {"CR-only line ends after 60,000 bytes", text + text + std::string(48000, 'b') + "\rx",
       "lines that end in a CR alone (classic Mac OS text): not read; convert the line ends "
       "first (tr '\\r' '\\n')"},
      {"CR LF line ends", "a\r\nb\r\n", nullptr},
      {"a CR in a line that ends in a line feed", "a\rb\nc\n", nullptr},
      {"CRs at the end of the only line", "a\r\r", nullptr},
      {"a CR past the first 64 KiB", std::string(70000, 'a') + "\rb", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{5000}}) {
      SCOPED_TRACE(step);
      memory_source inner(c.data, step);
      text_check checked(inner);
      std::string out;
      char buffer[10000];
      std::ptrdiff_t n;
      while ((n = checked.read(buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
      if (c.failure == nullptr) {
        EXPECT_EQ(n, 0);
        EXPECT_EQ(out, c.data);
      } else {
        EXPECT_EQ(n, -1);
        EXPECT_STREQ(checked.failure(), c.failure);
        EXPECT_EQ(out, "");
      }
    }
  }
}

// The head grows, as much again each time, until it holds all of the text
// or reaches its bound; the text is handed out whole all the same.
TEST(TextCheck, HeadGrowsUpToItsBound) {
  struct Case {
    const char* what;
    std::size_t size;
    std::vector<std::size_t> heads;  // the head's size after take_head, then each take_more
    bool all;                        // whether the head then holds all of the text
  } cases[] = {
      {"smaller than the first head", 1000, {1000}, true},
      {"three heads and a half", 200000, {65536, 131072, 200000}, true},
      {"past the bound",
       text_check::most_head + 5,
       {65536, 131072, 262144, 524288, 1 << 20, 2 << 20, 4 << 20, 8 << 20, 16 << 20, 16 << 20},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data(c.size, 'a');
    for (std::size_t k = 0; k < data.size(); k += 4099) data[k] = '\n';
    memory_source inner(data, 100000);
    text_check checked(inner);
    ASSERT_TRUE(checked.take_head());
    std::vector<std::size_t> heads{checked.head().size()};
    while (heads.size() < c.heads.size()) {
      ASSERT_TRUE(checked.take_more());
      heads.push_back(checked.head().size());
    }
    EXPECT_EQ(heads, c.heads);
    EXPECT_EQ(checked.head_is_all(), c.all);
    EXPECT_EQ(checked.head(), std::string_view(data).substr(0, heads.back()));
    std::string out;
    char buffer[70000];
    std::ptrdiff_t n;
    while ((n = checked.read(buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(out == data);
  }
  // A source that fails as the head grows fails the reading, for its reason.
  memory_source failing(std::string(100000, 'a'), 4096, true);
  text_check checked(failing);
  ASSERT_TRUE(checked.take_head());
  EXPECT_FALSE(checked.take_more());
  EXPECT_STREQ(checked.failure(), "scripted failure");
  char buffer[16];
  EXPECT_EQ(checked.read(buffer, sizeof buffer), -1);
}

}  // namespace
}  // namespace source_test
