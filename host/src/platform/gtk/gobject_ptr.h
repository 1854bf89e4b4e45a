// An owning pointer for GObjects, so that no return path needs a hand-written unref.
// It is copyable (a copy adds a reference), which lets it ride in callbacks.
#pragma once

#include <glib-object.h>

#include <utility>

namespace velto::platform::gtk {

template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() {
    if (object_) g_object_unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Takes over a reference the caller already holds (a "transfer full" result).
  static GObjectPtr adopt(T* object) {
    GObjectPtr p;
    p.object_ = object;
    return p;
  }

 private:
  T* object_ = nullptr;
};

template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>::adopt(object);
}

// Adds a reference of our own to an object that someone else owns.
template <typename T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>::adopt(static_cast<T*>(g_object_ref(object)));
}

}  // namespace velto::platform::gtk
