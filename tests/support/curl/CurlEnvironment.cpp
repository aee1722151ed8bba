// libcurl's process-wide set-up for the whole test program, as main does it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/http/CurlGlobal.h"

namespace {

class CurlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { curl_ = std::make_unique<platform::http::CurlGlobal>(); }
  void TearDown() override { curl_.reset(); }

 private:
  std::unique_ptr<platform::http::CurlGlobal> curl_;
};

// gtest owns registered environments.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

}  // namespace
