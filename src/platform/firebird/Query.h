#pragma once
// A statement on a database and that database's default transaction.
//
// The SQL text is set whole and read back as lines, each ended by CR LF.
// Named parameters (":name", see ParamScanner.h) exist as soon as the text
// is set, also when a prepare fails; they start null, a name used twice
// binds every place, and an unknown name is an error. open() starts the
// transaction and opens the database when needed and leaves the first row
// current. Every failure throws platform::firebird::Error carrying the server's message.
// A query belongs to one database for its whole life and must not outlive
// it.
//
// The transaction belongs to the connection: a statement that would end or
// start one itself (COMMIT, ROLLBACK, SET TRANSACTION, also with RETAIN) is
// refused when it is prepared, so no transaction handle is ever released
// behind the Transaction object's back.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/firebird/Client.h"
#include "platform/firebird/FieldDef.h"
#include "platform/firebird/Message.h"
#include "platform/firebird/ParamScanner.h"
#include "platform/firebird/Variant.h"

namespace platform::firebird {

class Database;
class Transaction;

class Query {
 public:
  explicit Query(Database& database);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Database& database() const { return db_; }
  // The database's default transaction, the one the query runs in.
  Transaction& transaction() const;

  void setSQL(std::string_view text);  // closes and unprepares
  // Whether setSQL looks for named parameters (on by default). Off, the
  // text goes to the server as it is: for statements whose colons belong to
  // the server (the PSQL variables of EXECUTE BLOCK). Takes effect at the
  // next setSQL.
  void setParamCheck(bool on) { paramCheck_ = on; }
  const std::string& sql() const { return sql_; }

  void prepare();  // compiles now; open() and execute() do it when needed
  bool prepared() const;
  // The engine's type of the prepared statement (isc_info_sql_stmt_*).
  unsigned statementType() const { return type_; }
  // Whether the prepared statement yields rows: it has a cursor (SELECT,
  // a selectable procedure, EXECUTE BLOCK with SUSPEND) or returns one row
  // of output values (EXECUTE PROCEDURE, INSERT ... RETURNING).
  bool yieldsRows() const;

  void setParam(std::string_view name, const Variant& value);
  void setParamNull(std::string_view name) { setParam(name, Variant()); }
  // Every parameter null again (the text and the prepared statement stay).
  void clearParams();
  // The whole content of the stream, from its start, as a blob value.
  void setParamBlob(std::string_view name, std::istream& content);

  // Opens the rows of a statement that yields them; a statement with one
  // row of output values runs here and that row becomes the only one.
  void open();
  bool active() const { return rs_ || singleRow_; }
  bool eof() const { return eof_; }
  void next();
  void close() noexcept;
  // Closes and frees the prepared statement; the text and the parameters
  // stay, and the next use prepares again.
  void unprepare() noexcept;
  // Runs a statement; one that returns rows is opened and closed again.
  void execute();

  // Rows fetched so far: 0 only when the result is empty.
  int64_t recordCount() const { return fetched_; }

  // Column definitions; known after prepare or open, empty before.
  const std::vector<FieldDef>& fieldDefs() const { return defs_; }
  int fieldCount() const { return static_cast<int>(defs_.size()); }
  // Value of a column of the current row (blobs are read here).
  Variant field(int index);
  // The same into `out`, whose text keeps its room (Variant::textToFill):
  // a reader of many rows allocates only when a text outgrows the last.
  void fieldInto(int index, Variant& out);

 private:
  struct Param {
    std::string name;
    Variant value;
    // Unset binds null; a cleared parameter keeps its value's room for the
    // next one set.
    bool set = false;
  };

  // A client call through the database's guard; an platform::firebird::Error leaves it
  // carrying this query's statement text.
  template <class F>
  decltype(auto) guardedStatement(F&& f);
  void dropStaleStatement();
  void fetchRow();
  InputMessage& bindInput();

  Database& db_;
  bool paramCheck_ = true;
  Status rowStatus_;  // reused by the executes, fetches and blob reads and writes
  std::string sql_;
  ScannedSql scan_;
  std::vector<Param> params_;
  std::vector<size_t> positionParam_;  // parameter of each '?'
  // Scratch of bindInput, kept so that an execute allocates nothing there.
  std::vector<const Variant*> boundValues_;
  std::vector<const std::string*> boundNames_;
  BlobWriter blobWriter_;  // a blob in the query's transaction
  BlobReader blobReader_;  // a blob of the query's transaction
  std::string blobBytes_;  // a blob's bytes before their conversion

  StatementHandle stmt_;
  uint64_t generation_ = 0;
  std::optional<InputEncoder> input_;  // of the prepared statement
  MetadataHandle outMeta_;
  std::vector<FieldLayout> layout_;
  std::vector<FieldDef> defs_;
  std::vector<unsigned char> row_;
  unsigned type_ = 0;
  bool hasCursor_ = false;
  ResultSetHandle rs_;
  bool singleRow_ = false;  // open() ran a statement with one output row
  bool eof_ = true;
  int64_t fetched_ = 0;
};

// True for the statement types that end or start a transaction.
bool controlsTransaction(unsigned statementType);

// The text as lines each ended by CR LF (lone CR or LF also end a line; a
// final line without a break gets one).
std::string sqlLines(std::string_view text);

}  // namespace platform::firebird
