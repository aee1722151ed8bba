// Every web test starts with an empty TLS version cache, whether ctest runs
// it alone or the whole binary runs as one process.
#include <gtest/gtest.h>

#include "web/UTLSVersionCache.h"

namespace {

class EmptyTlsVersionCache : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { tlsVersionCache.clear(); }
};

// gtest owns the listener once appended.
const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyTlsVersionCache);
  return true;
}();

}  // namespace
