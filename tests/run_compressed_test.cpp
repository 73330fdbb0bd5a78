// End-to-end runs on compressed catalogues, told by their first bytes: the
// same report and data file as the text, by name and through a pipe;
// several members or streams one after another; and every way a stream can
// be broken is a read failure that leaves the previous data file as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "run_fixture.h"

namespace run_compressed_test {
namespace {

using namespace hueprep_test;

// The CRC-32 of gzip and xz of the bytes [begin, end) of `bytes`.
std::uint32_t crc32(const std::string& bytes, std::size_t begin, std::size_t end) {
  std::uint32_t crc = 0xffffffff;
  for (std::size_t k = begin; k < end; ++k) {
    crc ^= static_cast<unsigned char>(bytes[k]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The gzip member `gzip`, of a header of 10 bytes, with a header CRC (the
// flag FHCRC and the low half of the header's CRC-32) one bit wrong.
std::string with_wrong_header_crc(const std::string& gzip) {
  std::string header = gzip.substr(0, 10);
  header[3] = static_cast<char>(header[3] | 2);
  const std::uint32_t crc = crc32(header, 0, header.size()) ^ 1u;
  return header + static_cast<char>(crc & 0xff) + static_cast<char>(crc >> 8 & 0xff) +
         gzip.substr(10);
}

// The xz stream `xz` (one block, LZMA2) with the dictionary size its block
// header declares changed to `size` (a size LZMA2 can declare), and the
// header's CRC-32 made right again.
std::string xz_with_dictionary(std::string xz, std::uint32_t size) {
  const std::size_t header = 12, header_size = (static_cast<unsigned char>(xz[header]) + 1u) * 4u;
  const unsigned flags = static_cast<unsigned char>(xz[header + 1]);
  std::size_t at = header + 2;
  auto skip_number = [&] {
    while (static_cast<unsigned char>(xz[at++]) & 0x80) {
    }
  };
  if (flags & 0x40) skip_number();  // compressed size
  if (flags & 0x80) skip_number();  // uncompressed size
  at += 2;                          // the filter's ID (LZMA2, 0x21) and its properties' size
  unsigned code = 0;
  while (((2u | (code & 1u)) << (code / 2 + 11)) != size) ++code;
  xz[at] = static_cast<char>(code);
  const std::uint32_t crc = crc32(xz, header, header + header_size - 4);
  for (int k = 0; k < 4; ++k)
    xz[header + header_size - 4 + static_cast<std::size_t>(k)] = static_cast<char>(crc >> (8 * k));
  return xz;
}

TEST_F(Run, CompressedCatalogues) {
  const fs::path text = dir_ / "cat.txt";
  ASSERT_EQ(make_catalogue(3000, 11, text), 0);
  const run_result plain = run("", "", "", "cat.txt 0.1");
  ASSERT_EQ(plain.status, 0);
  const std::string var_dat = read_file(dir_ / "var.dat");
  const std::string catalogue = read_file(text);
  const std::string previous = "previous results\n";

  // Each format's command, and the reasons a changed byte may give: a
  // decoding error, or data that decodes but fails its check.
  struct Format {
    std::string name, compress;
    std::set<std::string> corrupt;
  } formats[] = {
      {"gzip", "gzip -c", {"invalid gzip data", "gzip data fails its check (CRC or length)"}},
      {"bzip2", "bzip2 -c", {"invalid bzip2 data"}},
      {"xz", "xz -c", {"invalid xz data"}},
      {"zstd",
       "zstd -q -c",
       {"zstd data fails its checksum", "invalid zstd data (Data corruption detected)"}},
      {"lz4",
       "lz4 -q -c",
       {"lz4 data fails its checksum", "invalid lz4 data (ERROR_decompressionFailed)"}},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    auto compress = [&](const std::string& from, const std::string& to) {
      ASSERT_EQ(shell("cd '" + dir_.string() + "' && " + f.compress + " < " + from + " > " + to),
                0);
    };
    compress("cat.txt", "c");
    compress("/dev/null", "empty");
    // Two members (streams, frames) one after another: the halves of the text.
    const std::size_t half = catalogue.find('\n', catalogue.size() / 2) + 1;
    write_file(dir_ / "half1", catalogue.substr(0, half));
    write_file(dir_ / "half2", catalogue.substr(half));
    compress("half1", "m1");
    compress("half2", "m2");
    write_file(dir_ / "multi", read_file(dir_ / "m1") + read_file(dir_ / "m2"));
    const std::string whole = read_file(dir_ / "c");

    struct Good {
      const char* what;
      std::string args, input;
    } good[] = {
        {"by name", "c 0.1", ""},
        {"from a pipe", "- 0.1", whole},
        {"two members", "multi 0.1", ""},
    };
    for (const auto& g : good) {
      SCOPED_TRACE(g.what);
      fs::remove(dir_ / "var.dat");
      const run_result r = run(g.input, "", "", g.args);
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(r.out.find("# hueprep: Read    3000 records from "), std::string::npos) << r.out;
      EXPECT_EQ(after_summary(r.out), after_summary(plain.out));
      EXPECT_EQ(read_file(dir_ / "var.dat"), var_dat);
      EXPECT_EQ(r.err, "");
#if !defined(HUEPREP_SANITIZE)
      EXPECT_LT(r.max_rss_kb, 32 * 1024);
#endif
    }
    const run_result empty = run("", "", "", "empty 0.1");
    EXPECT_EQ(empty.status, 0);
    const std::string no_records =
        "# hueprep: Read       0 records from empty, selected       0.\n";
    EXPECT_EQ(empty.out.substr(0, no_records.size()), no_records);

    // Broken streams, each with its reason: cut short at several points, a
    // byte changed at several places, text (long or short) after the end.
    const std::string cut_short = "unexpected end of " + f.name + " data";
    const std::string after_end = "text after the end of the " + f.name + " data";
    struct Broken {
      std::string what, bytes;
      std::set<std::string> reasons;
    };
    std::vector<Broken> broken;
    for (const std::size_t cut : {std::size_t{12}, whole.size() / 3, whole.size() - 1})
      broken.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut), {cut_short}});
    for (const std::size_t at : {whole.size() / 3, whole.size() / 2}) {
      std::string flipped = whole;
      flipped[at] = static_cast<char>(flipped[at] ^ 0x55);
      broken.push_back({"byte " + std::to_string(at) + " changed", flipped, f.corrupt});
    }
    broken.push_back({"text after the end", whole + "trailing text\n", {after_end}});
    broken.push_back({"a byte after the end", whole + "x", {after_end}});
    // Text that begins with the first byte of the format's magic number
    // ("B" for bzip2), which only a stream's header would go on from.
    broken.push_back({"text after the end, as a stream begins",
                      whole + whole[0] + "ye: no stream\n",
                      {after_end}});
    if (f.name == "gzip")  // gzip -d refuses a header that fails its CRC
      broken.push_back({"a wrong header CRC",
                        with_wrong_header_crc(whole),
                        {"gzip header fails its check (CRC)"}});
    for (const auto& b : broken) {
      SCOPED_TRACE(b.what);
      write_file(dir_ / "bad", b.bytes);
      write_file(dir_ / "var.dat", previous);
      const run_result r = run("", "", "", "bad 0.1");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, " # hueprep: Error reading file bad.\n");
      const std::string prefix = "hueprep: bad: ";
      ASSERT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
      EXPECT_EQ(b.reasons.count(r.err.substr(prefix.size(), r.err.size() - prefix.size() - 1)), 1u)
          << r.err;
      EXPECT_EQ(read_file(dir_ / "var.dat"), previous);
    }
  }

  // Zero bytes after the last gzip member, as tapes and archives pad it, are
  // read with a warning: after a catalogue's lines, and after comment lines
  // alone, an empty catalogue.
  write_file(dir_ / "comments.txt", "# a query that found nothing\n");
  const std::string zeros =
      "hueprep: warning: padded: zero bytes after the end of the gzip data, ignored\n";
  struct Padded {
    const char* text;
    std::string summary, err;
  } padded_cases[] = {
      {"cat.txt", "# hueprep: Read    3000 records from padded, selected ", zeros},
      {"comments.txt", "# hueprep: Read       0 records from padded, selected       0.",
       zeros + "hueprep: warning: padded: the catalogue is empty; no object was selected\n"},
  };
  for (const auto& p : padded_cases) {
    SCOPED_TRACE(p.text);
    ASSERT_EQ(shell("cd '" + dir_.string() + "' && { gzip -c < " + p.text +
                    "; head -c 4096 /dev/zero; } > padded"),
              0);
    const run_result padded = run("", "", "", "padded 0.1");
    EXPECT_EQ(padded.status, 0);
    EXPECT_EQ(padded.out.rfind(p.summary, 0), 0u) << padded.out;
    EXPECT_EQ(after_summary(padded.out),
              after_summary(run("", "", "", std::string(p.text) + " 0.1").out));
    EXPECT_EQ(padded.err, p.err);
  }

  // An xz stream may ask for a dictionary of up to 1 GiB; one that asks
  // more is refused with the reason.
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && xz -c < cat.txt > d"), 0);
  for (const auto& [dictionary, refused] :
       {std::pair{1u << 30, false}, std::pair{3u << 29, true}}) {
    SCOPED_TRACE(dictionary);
    write_file(dir_ / "d2", xz_with_dictionary(read_file(dir_ / "d"), dictionary));
    const run_result r = run("", "", "", "d2 0.1");
    if (refused) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "hueprep: d2: the xz data needs a dictionary of more than 1 GiB\n");
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(after_summary(r.out), after_summary(plain.out));
    }
  }

  // A zstd stream may declare a window of up to 1 GiB; one that declares
  // more is refused with the reason.
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && zstd -q --long=30 -c < cat.txt > w30 && " +
                  "zstd -q --long=31 -c < cat.txt > w31"),
            0);
  EXPECT_EQ(after_summary(run("", "", "", "w30 0.1").out), after_summary(plain.out));
  const run_result refused = run("", "", "", "w31 0.1");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, " # hueprep: Error reading file w31.\n");
  EXPECT_EQ(refused.err, "hueprep: w31: the zstd data needs a window of more than 1 GiB\n");

  // Text whose first bytes look like a magic number, but are not one, is text.
  for (const std::string head : {"BZh91AY&SZ", "7zXZ", "(\xb5/"}) {
    SCOPED_TRACE(head);
    std::string look_alike = catalogue;
    look_alike.replace(0, head.size(), head);
    write_file(dir_ / "look", look_alike);
    const run_result r = run("", "", "", "look 0.1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_summary(r.out), after_summary(plain.out));
  }
}

}  // namespace
}  // namespace run_compressed_test
