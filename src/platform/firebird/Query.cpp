/*
 * Wraps one Firebird statement on a Database and its default transaction. setSQL normalises the
 * text and maps named parameters to positions. prepare compiles the positional text and records
 * the attachment generation it was made on. open, next and execute bind parameters through that
 * mapping and fetch into one reused row buffer. Every client call goes through guardedStatement,
 * so a thrown Error carries the SQL text. A handle from an earlier generation is dropped before
 * its next use.
 */
#include "platform/firebird/Query.h"

#include <ibase.h>

#include <iterator>
#include <utility>

#include "platform/firebird/Blob.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/StatementCache.h"
#include "platform/TextCase.h"
#include "platform/TextLines.h"
#include "platform/firebird/Transaction.h"

namespace platform::firebird {

std::string sqlLines(std::string_view text) {
  std::string storage;
  // The result of crlfLines may refer to storage, so it is copied into the returned string while
  // storage still lives.
  return std::string(platform::crlfLines(text, storage));
}

bool controlsTransaction(unsigned statementType) {
  return statementType == isc_info_sql_stmt_start_trans || statementType == isc_info_sql_stmt_commit ||
         statementType == isc_info_sql_stmt_rollback;
}

template <class F>
decltype(auto) Query::guardedStatement(F&& f) {
  try {
    return db_.guarded(std::forward<F>(f));
  } catch (Error& e) {
    // The statement is set only when empty, so with nested guarded calls (execute calling open)
    // the innermost text stands; the bare throw rethrows the same object.
    if (e.statement().empty()) e.setStatement(sql_);
    throw;
  }
}

Query::Query(Database& database)
    : db_(database),
      blobWriter_([this](std::string_view bytes) {
        // The transaction handle is read when a blob is written, not when the query is built, so
        // it follows the current default transaction.
        return writeBlob(rowStatus_, db_.attachment(), transaction().handle(), bytes);
      }),
      blobReader_([this](ISC_QUAD id, std::string& out) {
        readBlob(rowStatus_, db_.attachment(), transaction().handle(), id, out);
      }) {}

Query::~Query() { unprepare(); }

void Query::unprepare() noexcept {
  // close runs first: it abandons handles of an earlier attachment and releases the result set
  // before its statement goes.
  close();  // a statement of an older attachment is dropped here
  input_.reset();
  stmt_.reset();
}

Transaction& Query::transaction() const { return db_.defaultTransaction(); }

void Query::setSQL(std::string_view text) {
  unprepare();
  outMeta_.reset();
  layout_.clear();
  defs_.clear();
  type_ = 0;
  hasCursor_ = false;
  sql_ = sqlLines(text);
  // With the check off, the text goes out unchanged and no parameter names exist, so every later
  // setParam throws.
  scan_ = paramCheck_ ? scanNamedParameters(sql_) : ScannedSql{sql_, {}};
  params_.clear();
  positionParam_.clear();
  for (const std::string& name : scan_.names) {
    // Names match without regard to ASCII case and each distinct name gets one slot. Example: ":a,
    // :A, :b" gives params a and b, and positionParam_ becomes 0, 0, 1.
    size_t k = 0;
    while (k < params_.size() && !platform::equalsIgnoringAsciiCase(params_[k].name, name)) ++k;
    if (k == params_.size()) params_.push_back({name, Variant(), false});
    positionParam_.push_back(k);
  }
}

void Query::dropStaleStatement() {
  // A reconnect changes the database's generation, so a handle prepared on an earlier attachment
  // no longer matches and is abandoned rather than used.
  if (stmt_ && (!db_.connected() || generation_ != db_.generation())) {
    rs_.abandon();
    stmt_.abandon();
  }
}

bool Query::prepared() const { return stmt_ && db_.connected() && generation_ == db_.generation(); }

void Query::prepare() {
  unprepare();
  // Whitespace-only text is refused here, before any server call.
  if (sql_.find_first_not_of(" \t\r\n") == std::string::npos) throw Error("The SQL text is empty");
  Database& db = db_;
  guardedStatement([&] {
    Firebird::ITransaction* tra = transaction().handle();
    Firebird::IAttachment* att = db.attachment();
    const Charset& charset = db.charset();  // the attachment's, known now
    // The text is converted to the attachment's character set only now, because the charset is
    // known only once connected.
    std::string text = charset.fromUtf8(scan_.positional, "the statement text");
    Status st;
    stmt_ = StatementHandle(att->prepare(&st, tra, static_cast<unsigned>(text.size()), text.c_str(), db.sqlDialect(),
                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    // The generation is taken right after the prepare; prepared() compares against it.
    generation_ = db.generation();
    type_ = stmt_->getType(&st);
    if (controlsTransaction(type_)) {
      // The statement is freed before the throw, so prepared() stays false and the next use
      // prepares again.
      stmt_.reset();
      throw Error(
          "COMMIT, ROLLBACK and SET TRANSACTION cannot run as statements: the connection's transaction "
          "is committed or rolled back through the connection");
    }
    hasCursor_ = (stmt_->getFlags(&st) & Firebird::IStatement::FLAG_HAS_CURSOR) != 0;
    input_.emplace(MetadataHandle(stmt_->getInputMetadata(&st)), charset);
    outMeta_ = MetadataHandle(stmt_->getOutputMetadata(&st));
    layout_ = layoutOf(outMeta_.get(), charset);
    defs_ = fieldDefsOf(outMeta_.get(), layout_, charset);
    // row_ holds one output message; both the fetches and the single-row execute write into it.
    row_.assign(outMeta_->getMessageLength(&st), 0);
  });
}

// Example: EXECUTE PROCEDURE with output parameters has no cursor but a non-empty layout, so it
// counts as yielding rows.
bool Query::yieldsRows() const { return hasCursor_ || !layout_.empty(); }

void Query::setParam(std::string_view name, const Variant& value) {
  bool found = false;
  // Every matching entry is set, and the search does not stop at the first match.
  for (Param& p : params_)
    if (platform::equalsIgnoringAsciiCase(p.name, name)) {
      p.value = value;
      p.set = true;
      found = true;
    }
  if (!found) throw Error("Parameter \"" + std::string(name) + "\" not found");
}

void Query::clearParams() {
  // Only the flag is cleared: the value keeps its storage, and an unset parameter binds null.
  for (Param& p : params_) p.set = false;
}

void Query::setParamBlob(std::string_view name, std::istream& content) {
  // Clearing the stream's state first lets seekg work on a stream already read to its end.
  content.clear();
  content.seekg(0);
  std::string bytes{std::istreambuf_iterator<char>(content), std::istreambuf_iterator<char>()};
  setParam(name, Variant(std::move(bytes)));
}

InputMessage& Query::bindInput() {
  boundValues_.clear();
  boundNames_.clear();
  static const Variant kNull;  // of a parameter not set
  for (size_t k : positionParam_) {
    // The pointers refer into params_ and kNull, and they stay valid until setSQL rebuilds
    // params_.
    boundValues_.push_back(params_[k].set ? &params_[k].value : &kNull);
    boundNames_.push_back(&params_[k].name);
  }
  return input_->encode(boundValues_, boundNames_, db_.charset(), blobWriter_);
}

void Query::open() {
  close();
  if (!prepared()) prepare();
  if (!yieldsRows()) throw Error("The statement does not return rows");
  guardedStatement([&] {
    Firebird::ITransaction* tra = transaction().handle();
    InputMessage& in = bindInput();
    if (hasCursor_) {
      rs_ = ResultSetHandle(stmt_->openCursor(&rowStatus_, tra, in.meta.get(), in.buffer.data(), outMeta_.get(), 0));
      eof_ = false;
      fetched_ = 0;
      // The first row is fetched at once. An empty result leaves eof_ true and fetched_ at 0.
      fetchRow();
      return;
    }
    // A statement without a cursor runs here and writes its single output row into row_; next()
    // then only sets eof.
    stmt_->execute(&rowStatus_, tra, in.meta.get(), in.buffer.data(), outMeta_.get(), row_.data());
    singleRow_ = true;
    eof_ = false;
    fetched_ = 1;
  });
}

void Query::fetchRow() {
  // Any result other than RESULT_OK is taken as the end of the rows.
  if (rs_->fetchNext(&rowStatus_, row_.data()) == Firebird::IStatus::RESULT_OK)
    ++fetched_;
  else
    eof_ = true;
}

void Query::next() {
  if (!active()) throw Error("The query is not open");
  if (eof_) return;
  if (singleRow_) {
    eof_ = true;
    return;
  }
  guardedStatement([&] { fetchRow(); });
}

void Query::close() noexcept {
  dropStaleStatement();
  rs_.reset();
  singleRow_ = false;
  eof_ = true;
  fetched_ = 0;
}

void Query::execute() {
  close();
  if (!prepared()) prepare();
  guardedStatement([&] {
    if (hasCursor_) {
      // The nested open runs the statement and fetches its first row; close then drops the cursor.
      open();
      close();
      return;
    }
    // A statement kept for reuse would hold its table against this change.
    if (type_ == isc_info_sql_stmt_ddl) db_.statements().releaseAll();
    Firebird::ITransaction* tra = transaction().handle();
    InputMessage& in = bindInput();
    // A statement that returns one output row (for example INSERT ... RETURNING) still writes it
    // into row_, but the query is not left active.
    bool hasOutput = !layout_.empty();
    stmt_->execute(&rowStatus_, tra, in.meta.get(), in.buffer.data(), hasOutput ? outMeta_.get() : nullptr,
                   hasOutput ? row_.data() : nullptr);
  });
}

Variant Query::field(int index) {
  Variant value;
  fieldInto(index, value);
  return value;
}

void Query::fieldInto(int index, Variant& out) {
  if (!active() || eof_) throw Error("The query has no current row");
  // The range is checked against layout_, which prepare fills together with defs_.
  if (index < 0 || static_cast<size_t>(index) >= layout_.size())
    throw Error("Field index " + std::to_string(index) + " out of range");
  // blobBytes_ is scratch kept across calls, so reading many blob fields reuses its allocation.
  guardedStatement([&] { decodeField(out, row_.data(), layout_[index], db_.charset(), blobReader_, blobBytes_); });
}

}  // namespace platform::firebird
