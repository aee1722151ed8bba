#pragma once
// Prepared statements kept on a connection for reuse, one per statement
// text. The engine's prepare costs far more than an execute, so a caller
// that runs the same text again asks the connection for it and gets the
// statement already prepared, with every parameter null again.
//
// A prepared statement also holds its tables: while it exists, no other
// connection can drop (or recreate) them. So statements are kept only
// briefly: the owner of the connection calls releaseIdle regularly and
// releaseAll when a piece of work ends; the connection releases them all
// before it closes, and a statement whose use failed is freed at once (the
// next use prepares it anew). A statement of an attachment that was lost
// is dropped by the query itself when next used.
//
// One thread at a time, like the connection.
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/firebird/Query.h"

namespace platform::firebird {

class Database;

class StatementCache {
 public:
  using Clock = std::chrono::steady_clock;
  // Texts kept at most; beyond it the least recently used statement goes.
  static constexpr size_t kCapacity = 64;
  // A statement prepared longer ago is prepared anew at its next use: a
  // text in constant use neither holds its tables for ever nor keeps
  // answering in the shape its tables had then (another connection may add
  // a column beside a prepared statement).
  static constexpr std::chrono::seconds kMaxAge{1};

  struct Entry;

  // The statement of one text, for one use. A lease taken while the same
  // text is already leased gets a query of its own, dropped after the use.
  // When the lease ends during an exception's unwinding, or after
  // discard(), the prepared statement is freed rather than kept.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;  // gives back what it held
    ~Lease();
    Query& operator*() const { return *query_; }
    Query* operator->() const { return query_; }
    // Frees the prepared statement: its use failed.
    void discard() noexcept;

   private:
    friend class StatementCache;
    friend Lease leaseStatement(Database&, const std::string&);
    Lease(StatementCache* cache, Entry* entry);
    explicit Lease(std::unique_ptr<Query> own);
    void end() noexcept;

    StatementCache* cache_ = nullptr;
    Entry* entry_ = nullptr;
    std::unique_ptr<Query> own_;
    Query* query_ = nullptr;
    int uncaught_ = 0;
  };

  explicit StatementCache(Database& database);
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The query of `text` on this connection, prepared when it was used
  // before.
  Lease acquire(const std::string& text);
  // Frees the statements not in use and unused for at least `unused`.
  void releaseIdle(Clock::duration unused) noexcept;
  // Frees every statement not in use.
  void releaseAll() noexcept { releaseIdle(Clock::duration::min()); }
  // Statements kept (prepared or not yet), those in use included.
  size_t size() const { return entries_.size(); }

 private:
  void giveBack(Entry& entry, bool keep) noexcept;
  void evictOldest() noexcept;

  Database& db_;
  std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
};

// The statement of `text` on the database's cache; for an empty text, a
// query of its own (whose first use fails for want of a statement).
StatementCache::Lease leaseStatement(Database& database, const std::string& text);

}  // namespace platform::firebird
