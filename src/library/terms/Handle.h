//===- Handle.h - Reference-counted shared handle ---------------*- C++ -*-===//
//
// The one smart pointer of the system: every shared object travels through it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_HANDLE_H
#define MIRZEL_LIBRARY_TERMS_HANDLE_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace handle_detail {

/// The block shared by all handles to one object. The deleter is captured at
/// the first wrap, where the object's class is complete and most derived as
/// far as the creator knows it; so copies can be made and dropped through
/// handles of incomplete types or of base classes, and the release always
/// deletes through the pointer type the object was created with.
struct ControlBlock {
  int32_t count;
  uint64_t creationNumber;
  void (*deleter)(void const *);
  void const *original;
};

/// Creation numbers give handles an order that is the same on every run,
/// unlike object addresses.
inline uint64_t nextCreationNumber() {
  static uint64_t counter = 0;
  return ++counter;
}

} // namespace handle_detail

// GCC cannot see that a shared count stays positive while another handle
// holds it, and reports the later uses of the block as uses after free.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#define MIRZEL_HANDLE_DIAGNOSTIC_PUSHED
#endif

/// Reference-counted pointer. The count is a plain integer: handles to one
/// object must never be copied or dropped from two threads at once.
template <typename T> class Handle {
  template <typename U> friend class Handle;

public:
  Handle() = default;

  /// Wraps a freshly allocated object. Call this exactly once per object;
  /// every further handle must be a copy. An unowned handle counts but never
  /// deletes the object.
  explicit Handle(T *p, bool unowned = false) {
    if (!p)
      return;
    object = p;
    block = new handle_detail::ControlBlock{
        1, handle_detail::nextCreationNumber(), unowned ? nullptr : &deleteAs,
        static_cast<void const *>(p)};
  }

  Handle(Handle const &other) : object(other.object), block(other.block) {
    retain();
  }

  Handle(Handle &&other) noexcept : object(other.object), block(other.block) {
    other.object = nullptr;
    other.block = nullptr;
  }

  /// Converting copy, up or down the class tree. A downward conversion is not
  /// checked: the caller establishes the object's class first.
  template <typename U,
            typename = decltype(static_cast<T *>(std::declval<U *>()))>
  Handle(Handle<U> const &other)
      : object(static_cast<T *>(other.object)), block(other.block) {
    retain();
  }

  ~Handle() { release(); }

  /// Returns a further copy of the assigned handle (callers usually drop it).
  Handle operator=(Handle const &other) {
    if (block != other.block || object != other.object) {
      Handle old(std::move(*this));
      object = other.object;
      block = other.block;
      retain();
    }
    return *this;
  }

  Handle &operator=(Handle &&other) noexcept {
    if (this != &other) {
      Handle old(std::move(*this));
      object = other.object;
      block = other.block;
      other.object = nullptr;
      other.block = nullptr;
    }
    return *this;
  }

  T *get() const { return object; }
  T *operator->() const {
    assert(object && "dereferencing an empty handle");
    return object;
  }
  T &operator*() const {
    assert(object && "dereferencing an empty handle");
    return *object;
  }

  bool isNull() const { return object == nullptr; }
  explicit operator bool() const { return object != nullptr; }

  /// The number of owning handles to the object; 0 for an empty handle.
  int32_t useCount() const { return block ? block->count : 0; }

  /// The creation number of the wrapped object (0 for an empty handle): a
  /// process-wide increasing number given at the first wrap.
  uint64_t creationNumber() const { return block ? block->creationNumber : 0; }

  /// Orders by the creation number of the object; empty handles first.
  template <typename U> bool operator<(Handle<U> const &other) const {
    return creationNumber() < other.creationNumber();
  }
  template <typename U> bool operator==(Handle<U> const &other) const {
    return object == other.object;
  }
  template <typename U> bool operator!=(Handle<U> const &other) const {
    return object != other.object;
  }

private:
  static void deleteAs(void const *p) {
    delete static_cast<T *>(const_cast<void *>(p));
  }

  void retain() {
    if (block)
      ++block->count;
  }

  void release() {
    if (!block)
      return;
    if (--block->count <= 0) {
      if (block->deleter)
        block->deleter(block->original);
      delete block;
    }
    object = nullptr;
    block = nullptr;
  }

  T *object = nullptr;
  handle_detail::ControlBlock *block = nullptr;
};

#ifdef MIRZEL_HANDLE_DIAGNOSTIC_PUSHED
#pragma GCC diagnostic pop
#undef MIRZEL_HANDLE_DIAGNOSTIC_PUSHED
#endif

namespace std {
/// Hashes by object address, matching equality by identity.
template <typename T> struct hash<Handle<T>> {
  size_t operator()(Handle<T> const &h) const {
    return std::hash<T const *>()(h.get());
  }
};
} // namespace std

#endif // MIRZEL_LIBRARY_TERMS_HANDLE_H
