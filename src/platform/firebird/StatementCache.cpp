/*
 * Caches one Query per SQL text on a connection and hands it out through a Lease. acquire finds or
 * creates the entry, marks it in use, clears its parameters and re-prepares it once it is too old.
 * When the Lease ends, giveBack either keeps the prepared statement or frees it, depending on
 * whether an exception was unwinding. A text already leased gets a private Query, not cached.
 */
#include "platform/firebird/StatementCache.h"

#include <exception>
#include <utility>

#include "platform/firebird/Database.h"

namespace platform::firebird {

struct StatementCache::Entry {
  Query query;
  Clock::time_point lastUsed;
  // Set only when a give-back first finds the statement prepared, so a statement kept across many
  // uses keeps its first time.
  Clock::time_point preparedSince;  // when last given back prepared
  bool prepared = false;
  bool inUse = false;
  explicit Entry(Database& db) : query(db) {}
};

StatementCache::Lease::Lease(StatementCache* cache, Entry* entry)
    : cache_(cache), entry_(entry), query_(&entry->query), uncaught_(std::uncaught_exceptions()) {
  entry_->inUse = true;
}

StatementCache::Lease::Lease(std::unique_ptr<Query> own)
    : own_(std::move(own)), query_(own_.get()), uncaught_(std::uncaught_exceptions()) {}

// The source's pointers are nulled, so its destructor gives nothing back.
StatementCache::Lease::Lease(Lease&& other) noexcept
    : cache_(std::exchange(other.cache_, nullptr)),
      entry_(std::exchange(other.entry_, nullptr)),
      own_(std::move(other.own_)),
      query_(std::exchange(other.query_, nullptr)),
      uncaught_(other.uncaught_) {}

StatementCache::Lease& StatementCache::Lease::operator=(Lease&& other) noexcept {
  if (this == &other) return *this;
  // Whatever this lease held is given back before it takes the other's.
  end();
  cache_ = std::exchange(other.cache_, nullptr);
  entry_ = std::exchange(other.entry_, nullptr);
  own_ = std::move(other.own_);
  query_ = std::exchange(other.query_, nullptr);
  uncaught_ = other.uncaught_;
  return *this;
}

StatementCache::Lease::~Lease() { end(); }

void StatementCache::Lease::end() noexcept {
  // Ended by an exception on its way out: the statement's use failed.
  if (entry_) cache_->giveBack(*entry_, std::uncaught_exceptions() <= uncaught_);
  entry_ = nullptr;
  own_.reset();
  query_ = nullptr;
}

void StatementCache::Lease::discard() noexcept {
  // After this, giveBack finds the query unprepared and records the entry as not prepared.
  if (query_) query_->unprepare();
}

StatementCache::StatementCache(Database& database) : db_(database) {}

StatementCache::~StatementCache() = default;

StatementCache::Lease StatementCache::acquire(const std::string& text) {
  auto found = entries_.find(text);
  if (found == entries_.end()) {
    // If every entry is in use, nothing is evicted and the map grows past kCapacity.
    if (entries_.size() >= kCapacity) evictOldest();
    auto entry = std::make_unique<Entry>(db_);
    entry->query.setSQL(text);
    found = entries_.emplace(text, std::move(entry)).first;
  } else if (found->second->inUse) {
    // This second user gets a fresh, unprepared Query that the cache never sees.
    auto own = std::make_unique<Query>(db_);
    own->setSQL(text);
    return Lease(std::move(own));
  }
  Entry& entry = *found->second;
  // The age counts from preparedSince, so a text in constant use is still re-prepared once kMaxAge
  // has passed.
  if (entry.prepared && Clock::now() - entry.preparedSince >= kMaxAge) {
    entry.query.unprepare();
    entry.prepared = false;
  }
  entry.query.clearParams();
  return Lease(this, &entry);
}

void StatementCache::giveBack(Entry& entry, bool keep) noexcept {
  entry.inUse = false;
  entry.lastUsed = Clock::now();
  // keep only closes the cursor and leaves the statement prepared for the next lease.
  if (keep)
    entry.query.close();
  else
    entry.query.unprepare();
  // The query is asked directly, so a failed prepare or a lost attachment is recorded as not
  // prepared.
  bool prepared = entry.query.prepared();
  if (prepared && !entry.prepared) entry.preparedSince = entry.lastUsed;
  entry.prepared = prepared;
}

void StatementCache::releaseIdle(Clock::duration unused) noexcept {
  Clock::time_point now = Clock::now();
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& entry = *it->second;
    // Clock::duration::min() stands for every idle entry regardless of age; erasing destroys the
    // Query, whose destructor unprepares it.
    if (!entry.inUse && (unused == Clock::duration::min() || now - entry.lastUsed >= unused))
      it = entries_.erase(it);  // the query frees its statement
    else
      ++it;
  }
}

void StatementCache::evictOldest() noexcept {
  auto oldest = entries_.end();
  // Entries in use are skipped; among the rest, the one with the smallest lastUsed goes.
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (!it->second->inUse && (oldest == entries_.end() || it->second->lastUsed < oldest->second->lastUsed))
      oldest = it;
  if (oldest != entries_.end()) entries_.erase(oldest);
}

StatementCache::Lease leaseStatement(Database& database, const std::string& text) {
  if (!text.empty()) return database.statements().acquire(text);
  // An empty text bypasses the cache and yields a private query with no SQL set.
  return StatementCache::Lease(std::make_unique<Query>(database));
}

}  // namespace platform::firebird
