#pragma once
// Certificates for the loopback HTTPS servers, made when the test runs (by
// scripts/test-servers/make-certs.sh): a CA, a server certificate for
// 127.0.0.1/localhost and one for another host name, both signed by the CA.
#include <string>

#include "support/TempDir.h"
#include "support/TestServer.h"

namespace testing_support {

class TestCertificates {
 public:
  TestCertificates();  // throws std::runtime_error when openssl fails
  std::string caFile() const { return dir_ / "ca.pem"; }
  std::string certFile() const { return dir_ / "server.pem"; }
  std::string keyFile() const { return dir_ / "server.key"; }
  std::string otherCertFile() const { return dir_ / "other.pem"; }
  std::string otherKeyFile() const { return dir_ / "other.key"; }
  // A loopback HTTPS server with the 127.0.0.1 certificate; `versions` as
  // ServerOptions::tls.
  ServerOptions tlsServer(const std::string& versions) const;

 private:
  TempDir dir_;
};

}  // namespace testing_support
