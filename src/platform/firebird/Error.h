#pragma once
// The error every Firebird component raises. Its message is the client's
// status vector formatted the way isql prints it, so it carries the server's
// own text; the numeric codes, the SQLSTATE and the text of the statement
// that failed stay beside it (never in the message) for decisions and
// diagnostics.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform::firebird {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::vector<intptr_t> codes = {}, std::string sqlState = {})
      : std::runtime_error(message), codes_(std::move(codes)), sqlState_(std::move(sqlState)) {}

  const std::vector<intptr_t>& codes() const { return codes_; }
  // Five characters ("42S02"); empty for errors raised by these components
  // themselves rather than by the client.
  const std::string& sqlState() const { return sqlState_; }
  // The statement's text as the query holds it (its lines, named parameters
  // included); empty when the error did not come from a statement.
  const std::string& statement() const { return statement_; }
  void setStatement(std::string statement) { statement_ = std::move(statement); }
  bool hasCode(intptr_t code) const;
  // True when the error says that the attachment itself is gone (network
  // failure, server shut down): the attachment cannot be used any more.
  bool connectionLost() const;
  // True when client and server found no authentication method they both
  // take ("Error occurred during login").
  bool noCommonLoginMethod() const;
  // True when one side requires wire encryption and the other refuses it.
  bool wireCryptMismatch() const;
  // True when a text could not be carried between two character sets (a
  // stored character the connection's set cannot hold).
  bool cannotTransliterate() const;

 private:
  std::vector<intptr_t> codes_;
  std::string sqlState_;
  std::string statement_;
};

}  // namespace platform::firebird
