#pragma once
// Values as bytes one after the other, and back: how one process hands
// another what it holds (the ranks of an MPI job). Numbers are copied as
// they lie in memory, for a process of the same program; a text goes as
// its length, then its bytes. The reading never goes past the end.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace hueprep {

class byte_writer {
 public:
  template <class T>
  void put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void put(std::string_view text) {
    put(static_cast<std::uint64_t>(text.size()));
    bytes += text;
  }
  void put(const std::string& text) { put(std::string_view(text)); }
  std::string bytes;
};

class byte_reader {
 public:
  explicit byte_reader(std::string_view from) : bytes_(from) {}
  template <class T>
  void get(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (bytes_.size() - at_ < sizeof value) {
      ok_ = false;
      return;
    }
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
  }
  // A text: a view of the bytes read from, valid as long as they are.
  void get(std::string_view& text) {
    std::uint64_t size = 0;
    get(size);
    if (bytes_.size() - at_ < size) {
      ok_ = false;
      return;
    }
    text = bytes_.substr(at_, size);
    at_ += size;
  }
  void get(std::string& text) {
    std::string_view view;
    get(view);
    text.assign(view);
  }
  bool ok() const { return ok_; }  // nothing read past the end
  bool whole() const { return ok_ && at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace hueprep
