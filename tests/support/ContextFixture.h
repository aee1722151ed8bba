#pragma once
// An application context whose executable lives in a temporary folder with a
// Logs/ folder, installed as the process-wide `global` while it exists (so
// the service log and the connection's log land in that folder).
#include <gtest/gtest.h>

#include <memory>

#include "service/UGlobal.h"
#include "support/LogFolder.h"

namespace testing_support {

class ServiceContext : public LogFolder {
 public:
  ServiceContext() { global = std::make_unique<TGlobal>(dir / "zurivezazoro"); }
  ~ServiceContext() { global.reset(); }
  ServiceContext(const ServiceContext&) = delete;
  ServiceContext& operator=(const ServiceContext&) = delete;
};

}  // namespace testing_support

// The same context as a test fixture.
class ContextTest : public ::testing::Test, public testing_support::ServiceContext {};
