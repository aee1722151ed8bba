#pragma once
// The connection to the laboratory database. It copies query results into
// datasets the caller owns, runs other statements through a writer, hands
// out query builders and writers bound to its database, and keeps its own
// log, Logs/myDB.txt in the folder its creator names (limit 300000 bytes).
//
// Created closed; every query opens the database on first use. Its
// transaction is read-committed, record-version, no-wait (the default
// platform::firebird::TransactionOptions), and only writers asked to commit ever commit it.
#include <chrono>
#include <memory>
#include <string>

#include "config/EnvironmentSettings.h"
#include "log/ULog.h"
#include "db/UExecBD.h"
#include "db/UPesquisaBD.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/DatabaseInfo.h"
#include "platform/firebird/MemDataset.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

class TMyDB {
 public:
  // The connection's log is basePath + "Logs/myDB.txt"; the creator names
  // the folder (the context passes its own basePath). Never throws for the
  // connection's own set-up: a failure is written to the connection's log.
  // `charset` is the connection character set (WIN1252 or UTF8); `client`
  // how a connection to a server logs in and encrypts, whatever the
  // machine's firebird.conf says.
  TMyDB(const std::string& connectionString, const std::string& user, const std::string& password,
        const std::string& basePath, const std::string& charset = kDefaultDatabaseCharset,
        const DatabaseClientSettings& client = {});
  // A connection with the settings of another (db.database.settings()): the
  // same database, user and client settings, through an attachment and a
  // transaction of its own.
  TMyDB(platform::firebird::ConnectionSettings settings, const std::string& basePath);
  ~TMyDB();
  TMyDB(const TMyDB&) = delete;
  TMyDB& operator=(const TMyDB&) = delete;

  // Runs a statement that returns rows; every row is copied into the new
  // dataset (a row that cannot be copied is left out and logged). A
  // statement that cannot be opened throws.
  std::unique_ptr<platform::firebird::MemDataset> SelectSQL(const std::string& sql);
  // A statement beginning with SELECT (after trimming, any case) goes
  // through a query builder and its rows come back in a new dataset; any
  // other statement runs through a writer with commit and gives none.
  std::unique_ptr<platform::firebird::MemDataset> run(const std::string& sql);
  // Whether the database can be opened; it is left closed.
  bool isOK();
  std::unique_ptr<TExecBD> newExecBD();
  std::unique_ptr<TPesquisaBD> newPesquisaBD(const std::string& sql = "");

  // Writers and builders reuse the statements prepared on the database
  // (platform::firebird::StatementCache). A prepared statement keeps other connections from
  // dropping its table, so they are kept only briefly: the service's loop
  // releases those unused for kStatementIdleTime, and a command releases
  // them all when it ends. SelectSQL keeps none.
  static constexpr std::chrono::milliseconds kStatementIdleTime{500};
  void releaseIdleStatements() noexcept;
  void releaseStatements() noexcept;

  TLog log;
  platform::firebird::Database database;
  platform::firebird::Transaction& transaction;  // the database's default transaction
  // The connection's make-up, as documented for it, holds a second
  // transaction with the same options and an information object on the
  // database; no operation uses either.
  platform::firebird::Transaction transaction2;
  platform::firebird::DatabaseInfo info;
  platform::firebird::Query query;  // used by SelectSQL only
};
