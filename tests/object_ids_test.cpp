// The --ids file's lines: an identifier cut to what a line holds, never
// inside a UTF-8 character, and a line end in a name or an identifier
// written so that each object keeps a line of its own.
#include "hueprep/select/object_ids.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace object_ids_test {
namespace {

using hueprep::object_ids;

// What object_ids writes of one object.
std::string line_of(std::int64_t number, const std::string& id, const std::string& catalogue) {
  const int fd = ::memfd_create("ids", 0);
  {
    object_ids ids(fd);
    ids.add(number, id, catalogue);
    EXPECT_TRUE(ids.flush());
  }
  std::string text(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(::pread(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  ::close(fd);
  return text;
}

TEST(ObjectIds, OneLineAnObjectAndIdentifiersCutBetweenCharacters) {
  const std::string a(256, 'a');
  const std::string long_name(100000, 'n');
  struct Case {
    const char* what;
    std::string id, catalogue, line;
  } cases[] = {
      {"a number alone", "", "", "7\n"},
      {"an identifier", "1237650000000000000", "", "7 1237650000000000000\n"},
      {"300 bytes, cut to 256", std::string(300, 'a'), "", "7 " + a + "\n"},
      {"a two-byte character across the cut", a.substr(1) + "\xc3\xa9", "",
       "7 " + a.substr(1) + "\n"},
      {"a two-byte character that ends at the cut", a.substr(2) + "\xc3\xa9" + "b", "",
       "7 " + a.substr(2) + "\xc3\xa9\n"},
      {"a four-byte character across the cut", a.substr(3) + "\xf0\x9f\x8c\x8c", "",
       "7 " + a.substr(3) + "\n"},
      {"continuation bytes alone, no UTF-8", a.substr(1) + "\x80\x80\x80\x80", "",
       "7 " + a.substr(1) + "\x80\n"},
      {"a line end and a CR in the identifier", "a\nb\r\nc", "", "7 a\\nb\\r\\nc\n"},
      {"a line end in the catalogue's name", "x", "new\nline.cat", "new\\nline.cat 7 x\n"},
      {"a backslash, told from a line end", "a\\nb", "c:\\d", "c:\\\\d 7 a\\\\nb\n"},
      {"a name longer than the buffer, with line ends", "x", "\n" + long_name + "\n",
       "\\n" + long_name + "\\n 7 x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(line_of(7, c.id, c.catalogue), c.line);
  }
}

}  // namespace
}  // namespace object_ids_test
