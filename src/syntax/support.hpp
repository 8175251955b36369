// The few containers the plain core needs, in place of the standard ones: a
// view of text, a growable array of plain records and a byte buffer.
//
// They hold trivially copyable values only (records of integers and
// pointers), so growing is a copy of bytes and nothing runs on destruction
// but the release of the block. An allocation that fails aborts, as Rust's
// does: the core has no exceptions and no caller that could do better.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace kestvec::plain {

// Text seen in place: in the input buffer, or a literal of the program.
struct Str {
  const char* data = nullptr;
  std::size_t size = 0;

  constexpr Str() = default;
  constexpr Str(const char* d, std::size_t n) : data(d), size(n) {}
  template <std::size_t N>
  constexpr Str(const char (&literal)[N]) : data(literal), size(N - 1) {}

  bool empty() const { return size == 0; }
  char operator[](std::size_t i) const { return data[i]; }
  bool starts_with(Str prefix) const {
    return size >= prefix.size && std::memcmp(data, prefix.data, prefix.size) == 0;
  }
  Str drop(std::size_t n) const { return Str(data + n, size - n); }

  // Byte by byte: the texts compared are mostly short words, where a call
  // to `memcmp` costs more than the loop.
  friend bool operator==(Str a, Str b) {
    if (a.size != b.size)
      return false;
    for (std::size_t i = 0; i < a.size; ++i) {
      if (a.data[i] != b.data[i])
        return false;
    }
    return true;
  }
};

// `bytes` of memory, or the end of the process.
inline void* allocate_or_abort(std::size_t bytes) {
  void* out = ::operator new(bytes, std::nothrow);
  if (out == nullptr)
    __builtin_abort();
  return out;
}

// A growable array of trivially copyable `T`. Moves, does not copy.
template <typename T>
class Array {
  static_assert(__is_trivially_copyable(T), "Array holds plain records only");

 public:
  Array() = default;
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  Array(Array&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) {
    o.p_ = nullptr, o.n_ = o.cap_ = 0;
  }
  Array& operator=(Array&& o) noexcept {
    if (this != &o) {
      ::operator delete(p_);
      p_ = o.p_, n_ = o.n_, cap_ = o.cap_;
      o.p_ = nullptr, o.n_ = o.cap_ = 0;
    }
    return *this;
  }
  ~Array() { ::operator delete(p_); }

  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T* data() { return p_; }
  const T* data() const { return p_; }
  T& operator[](std::size_t i) { return p_[i]; }
  const T& operator[](std::size_t i) const { return p_[i]; }
  T& back() { return p_[n_ - 1]; }
  T* begin() { return p_; }
  T* end() { return p_ + n_; }
  const T* begin() const { return p_; }
  const T* end() const { return p_ + n_; }

  void reserve(std::size_t n) {
    if (n > cap_) {
      T* grown = static_cast<T*>(allocate_or_abort(n * sizeof(T)));
      if (n_ != 0)
        std::memcpy(static_cast<void*>(grown), p_, n_ * sizeof(T));
      ::operator delete(p_);
      p_ = grown;
      cap_ = n;
    }
  }
  void push(const T& v) {
    if (n_ == cap_)
      reserve(cap_ < 8 ? 8 : 2 * cap_);
    p_[n_++] = v;
  }
  // Appends `n` values copied from `v`.
  void append(const T* v, std::size_t n) {
    if (n == 0)
      return;
    if (n_ + n > cap_)
      reserve(n_ + n > 2 * cap_ ? n_ + n : 2 * cap_);
    std::memcpy(p_ + n_, v, n * sizeof(T));
    n_ += n;
  }
  void resize(std::size_t n) {
    reserve(n);
    n_ = n;
  }
  void clear() { n_ = 0; }
  // Gives up the block, which the caller then owns (to be released with
  // `::operator delete`); the array is left empty.
  T* release() {
    T* block = p_;
    p_ = nullptr;
    n_ = cap_ = 0;
    return block;
  }

 private:
  T* p_ = nullptr;
  std::size_t n_ = 0;
  std::size_t cap_ = 0;
};

// Bytes being written: text and little-endian integers.
class Bytes : public Array<std::uint8_t> {
 public:
  void u8(std::uint8_t v) { push(v); }
  void u32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    append(b, 4);
  }
  void text(Str s) { append(reinterpret_cast<const std::uint8_t*>(s.data), s.size); }
  void ch(char c) { push(static_cast<std::uint8_t>(c)); }
  // A decimal number.
  void number(std::uint64_t v) {
    char digits[20];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0)
      ch(digits[--n]);
  }
  // Overwrites the four bytes at `at` with `v`.
  void set_u32(std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
      (*this)[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  Str view() const { return Str(reinterpret_cast<const char*>(data()), size()); }
};

}  // namespace kestvec::plain
