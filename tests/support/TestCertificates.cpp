/*
 * Generates the certificate files into a temporary folder with the shell script, and builds server
 * options that point at them.
 */
#include "support/TestCertificates.h"

#include <stdexcept>

namespace testing_support {

TestCertificates::TestCertificates() {
  std::string script = sourcePath("scripts/test-servers/make-certs.sh");
  // Both paths are single-quoted so that blanks in them survive the shell.
  if (runShell("sh '" + script + "' '" + dir_.path() + "'") != 0)
    throw std::runtime_error("make-certs.sh failed");
}

ServerOptions TestCertificates::tlsServer(const std::string& versions) const {
  ServerOptions options;
  options.tls = versions;
  options.certFile = certFile();
  options.keyFile = keyFile();
  return options;
}

}  // namespace testing_support
