#pragma once
// A connection to one Firebird database.
//
// Connection string: "host:path" (or "host/port:path") attaches through a
// server; ":path" or a bare path attaches the file locally through the
// embedded engine. The path is taken as UTF-8 bytes, under any locale of
// the process. Parameters are text lines "name=value": user_name,
// password, sql_role_name, lc_ctype (the connection character set:
// WIN1252 unless given, or UTF8; see Charset.h) and config, one
// firebird.conf line each ("config=WireCrypt = Enabled"): client settings
// of this attachment that take the place of the client's firebird.conf.
// Only an attach through a server has a client side to set; an embedded
// attach leaves the config lines out. A "sql_dialect=1" line makes
// createDatabase make a dialect-1 database. Queries bound to a closed
// connection open it on first use. An attachment whose server connection
// is lost is dropped, so the next use attaches anew. The database owns its
// default transaction, the one its queries run in.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/firebird/Charset.h"
#include "platform/firebird/Client.h"
#include "platform/firebird/Transaction.h"

namespace platform::firebird {

class StatementCache;

// Given the error of a failed attach, a line to add to its message (empty:
// none): the connection's owner knows what an operator can change.
using AttachFailureNote = std::function<std::string(const Error&)>;

// What a connection attaches with.
struct ConnectionSettings {
  std::string connectionString;
  std::vector<std::string> params;  // "name=value" lines, see above
  AttachFailureNote attachFailureNote;
};

class Database {
 public:
  // Nothing is connected here, and nothing thrown: texts that cannot reach
  // the client library are refused by checkSettings and by every attach.
  explicit Database(ConnectionSettings settings);
  explicit Database(std::string connectionString, std::vector<std::string> params = {})
      : Database(ConnectionSettings{std::move(connectionString), std::move(params), {}}) {}
  ~Database();  // closes (rolling back the default transaction's work)
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const ConnectionSettings& settings() const { return settings_; }
  // Texts reach the client library as C strings: one holding a NUL byte
  // would arrive cut short there (a password "a\0b" would be taken as "a"),
  // and a config line holding a line break would start another setting
  // unseen. Throws platform::firebird::Error naming the refused text (never a password's
  // value); attach() calls it first.
  void checkSettings() const;

  // The transaction that queries on this database use: read committed,
  // record versions, no wait, unless its options are changed.
  Transaction& defaultTransaction() { return defaultTransaction_; }

  // Attaches; nothing happens when already connected. Throws platform::firebird::Error.
  void open();
  bool connected() const { return static_cast<bool>(attachment_); }
  // Rolls back the default transaction when active, then detaches. The
  // attachment is gone afterwards even when the detach reports an error,
  // which is then thrown.
  void close();

  // Creates the database file named by the connection string (character
  // set UTF8; SQL dialect 3, or the one a "sql_dialect=1" line asks for)
  // and leaves it connected.
  void createDatabase();

  // The prepared statements kept on this connection for reuse (see
  // StatementCache.h); all are released before the database closes.
  StatementCache& statements() { return *statements_; }

  // For the components: the attachment, opened on first use, and a number
  // that changes whenever the attachment does (handles of an older one are
  // dead).
  Firebird::IAttachment* attachment();
  uint64_t generation() const { return generation_; }
  // The character set of the current attachment (set when it attaches).
  const Charset& charset() const { return charset_; }
  // The SQL dialect of the attached database (1 or 3), asked when it
  // attaches: every statement is prepared in it, so a dialect-1 database
  // gets its own types and rules (1/2 is 0.5, DATE is a timestamp).
  unsigned sqlDialect() const { return sqlDialect_; }
  // Whether the connection string names a server ("host:path",
  // "host/port:path", "inet://..."): the attach goes through the network
  // client and the config lines apply.
  bool throughServer() const;
  // Called with every error of a call on this attachment: a lost
  // connection drops the attachment.
  void noteError(const Error& error);
  // Runs f, a call on this attachment; an platform::firebird::Error it throws is passed to
  // noteError on its way out.
  template <class F>
  decltype(auto) guarded(F&& f) {
    try {
      return f();
    } catch (const Error& e) {
      noteError(e);
      throw;
    }
  }

 private:
  std::vector<unsigned char> buildDpb(bool forCreate) const;
  Charset requestedCharset() const;  // of the lc_ctype line; WIN1252 without one
  std::string target() const;
  void attach(bool create);
  void dropAttachment();

  ConnectionSettings settings_;
  AttachmentHandle attachment_;
  Transaction defaultTransaction_{*this};
  Charset charset_ = Charset::windows1252();
  unsigned sqlDialect_ = 3;
  uint64_t generation_ = 0;
  std::unique_ptr<StatementCache> statements_;  // last: goes first, while attached
};

}  // namespace platform::firebird
