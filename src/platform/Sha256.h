#pragma once
// SHA-256 of a byte stream, through OpenSSL's EVP interface.
#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>

class TSha256 {
 public:
  TSha256();  // throws std::runtime_error when OpenSSL cannot set it up
  void update(std::string_view bytes);
  // Lower-case hex of the digest; ends the computation.
  std::string hex();

 private:
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> context_;
};
