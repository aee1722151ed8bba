#include "db/UMyDB.h"

#include "log/ProcessLog.h"
#include "platform/TextCase.h"
#include "platform/firebird/StatementCache.h"

namespace {

// A field of the current row into `out`: a query refills the text `out`
// held, so one row of values serves every row.
void readField(platform::firebird::Query& source, int index, platform::firebird::Variant& out) {
  source.fieldInto(index, out);
}
void readField(platform::firebird::MemDataset& source, int index, platform::firebird::Variant& out) {
  out = source.field(index);
}

// Copies every row of `source` (a query or a dataset) into a new dataset
// with its columns; a row that fails is left out and reported.
template <class Source, class Report>
std::unique_ptr<platform::firebird::MemDataset> copyRows(Source& source, Report report) {
  auto ds = std::make_unique<platform::firebird::MemDataset>();
  ds->copyFieldDefs(source);
  ds->createDataSet();
  std::vector<platform::firebird::Variant> row(static_cast<size_t>(ds->fieldCount()));
  while (!source.eof()) {
    try {
      for (int i = 0; i < ds->fieldCount(); ++i) readField(source, i, row[static_cast<size_t>(i)]);
      ds->appendRecord(row);
    } catch (const std::exception& e) {
      report(e.what());
    }
    source.next();
  }
  if (ds->recordCount() > 1) ds->first();
  return ds;
}

// The line of ours under the database's words when client and server do
// not agree on how to log in or encrypt: the setting that decides it here.
std::string clientSettingsNote(const platform::firebird::Error& error, const DatabaseClientSettings& client) {
  if (error.wireCryptMismatch())
    return "A criptografia da conexão não combina com a do servidor: ajuste ZURIVEZAZORO_DB_WIRE_CRYPT (agora \"" +
           client.wireCrypt + "\"; Disabled, Enabled ou Required).";
  if (error.noCommonLoginMethod())
    return "Nenhum método de autenticação em comum com o servidor: inclua o do servidor em "
           "ZURIVEZAZORO_DB_AUTH_CLIENT (agora \"" + client.authClient + "\").";
  return "";
}

// The database's settings: the user and the password, then the connection's
// character set (texts travel in the laboratory's code page and are UTF-8
// inside the program) and a server connection's own client settings, so that
// a hardened firebird.conf of this machine does not decide them.
platform::firebird::ConnectionSettings connectionSettings(const std::string& connectionString, const std::string& user,
                                          const std::string& password, const std::string& charset,
                                          const DatabaseClientSettings& client) {
  return {connectionString,
          {"user_name=" + user, "password=" + password, "lc_ctype=" + charset,
           "config=AuthClient = " + client.authClient, "config=WireCrypt = " + client.wireCrypt},
          [client](const platform::firebird::Error& e) { return clientSettingsNote(e, client); }};
}

}  // namespace

TMyDB::TMyDB(const std::string& connectionString, const std::string& user, const std::string& password,
             const std::string& basePath, const std::string& charset, const DatabaseClientSettings& client)
    : TMyDB(connectionSettings(connectionString, user, password, charset, client), basePath) {}

TMyDB::TMyDB(platform::firebird::ConnectionSettings settings, const std::string& basePath)
    : log(basePath + "Logs/myDB.txt", 300000),
      database(std::move(settings)),
      transaction(database.defaultTransaction()),
      transaction2(database, transaction.options()),
      info(database),
      query(database) {
  // Settings the client library cannot take are refused here, in the
  // connection's log, and again by every attach: the connection is returned
  // all the same, and its operations fail as ordinary errors.
  try {
    database.checkSettings();
  } catch (const std::exception& e) {
    log.write(std::string("TMyDB.create() -> Erro: ") + e.what());
  }
}

TMyDB::~TMyDB() = default;

std::unique_ptr<platform::firebird::MemDataset> TMyDB::SelectSQL(const std::string& sql) {
  // Closed in every case, and its statement freed: a prepared statement
  // left behind would hold the table.
  struct CloseQuery {
    platform::firebird::Query& q;
    ~CloseQuery() { q.unprepare(); }
  } closeQuery{query};
  query.setSQL(sql);
  query.open();
  return copyRows(query, [](const std::string& message) { writeLog("TMyDB.SelectSQL() -> Erro:" + message); });
}

std::unique_ptr<platform::firebird::MemDataset> TMyDB::run(const std::string& sql) {
  if (platform::upperAscii(platform::trimBlanks(sql)).rfind("SELECT", 0) != 0) {
    std::unique_ptr<TExecBD> writer = newExecBD();
    writer->sql = sql;
    writer->executar(true);
    return nullptr;
  }
  std::unique_ptr<TPesquisaBD> builder = newPesquisaBD(sql);
  if (!builder->executar()) return nullptr;
  builder->resultado.first();
  return copyRows(builder->resultado, [&](const std::string& message) {
    log.write(" TMyDB.run() -> Erro: " + message + "\r\rSQL: " + sql);
  });
}

bool TMyDB::isOK() {
  bool answer = false;
  try {
    database.open();
    answer = database.connected();
    database.close();
  } catch (const std::exception& e) {
    writeLog(std::string("TMyDB.isOK() -> Erro: ") + e.what());
  }
  return answer;
}

void TMyDB::releaseIdleStatements() noexcept { database.statements().releaseIdle(kStatementIdleTime); }

void TMyDB::releaseStatements() noexcept { database.statements().releaseAll(); }

std::unique_ptr<TExecBD> TMyDB::newExecBD() {
  auto writer = std::make_unique<TExecBD>(nullptr);
  writer->setDatabase(&database);
  return writer;
}

std::unique_ptr<TPesquisaBD> TMyDB::newPesquisaBD(const std::string& sql) {
  auto builder = std::make_unique<TPesquisaBD>();
  builder->setDatabase(&database);
  if (!sql.empty()) builder->sql = sql;
  return builder;
}
