#include "support/TestCertificates.h"

#include <stdexcept>

namespace testing_support {

TestCertificates::TestCertificates() {
  std::string script = sourcePath("scripts/test-servers/make-certs.sh");
  if (runShell("sh '" + script + "' '" + dir_.path() + "'") != 0)
    throw std::runtime_error("make-certs.sh failed");
}

}  // namespace testing_support
