#pragma once
// Owning handle for a C library locale, and a scope that makes one the
// calling thread's own.
#include <locale.h>

#include <memory>
#include <type_traits>

namespace platform {

struct LocaleDeleter {
  void operator()(locale_t l) const { ::freelocale(l); }
};
using LocalePtr = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

// Makes a locale the calling thread's own while it lives; the locale must
// outlive the scope.
class ThreadLocale {
 public:
  explicit ThreadLocale(locale_t loc) : previous_(::uselocale(loc)) {}
  ~ThreadLocale() { ::uselocale(previous_); }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

 private:
  locale_t previous_;
};

}  // namespace platform
