#pragma once
// The error every Firebird component raises. Its message is the client's
// status vector formatted the way isql prints it, so it carries the server's
// own text; the numeric codes stay available for decisions.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fb {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::vector<intptr_t> codes = {})
      : std::runtime_error(message), codes_(std::move(codes)) {}

  const std::vector<intptr_t>& codes() const { return codes_; }
  bool hasCode(intptr_t code) const;
  // True when the error says that the attachment itself is gone (network
  // failure, server shut down): the attachment cannot be used any more.
  bool connectionLost() const;

 private:
  std::vector<intptr_t> codes_;
};

}  // namespace fb
