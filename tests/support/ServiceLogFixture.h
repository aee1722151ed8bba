#pragma once
// A service log in a temporary folder, installed as the process log while it
// exists, without an application context: for the layers below the service
// host, which write through writeLog.
#include <gtest/gtest.h>

#include "log/ProcessLog.h"
#include "log/ULog.h"
#include "support/LogFolder.h"

namespace testing_support {

class ServiceLog : public LogFolder {
 public:
  ServiceLog() { installProcessLog(log); }
  ~ServiceLog() { removeProcessLog(log); }
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

  TLog log{dir / "Logs/zurivezazoro.txt", 1000000};
};

}  // namespace testing_support

// The same log as a test fixture.
class ServiceLogTest : public ::testing::Test, public testing_support::ServiceLog {};
