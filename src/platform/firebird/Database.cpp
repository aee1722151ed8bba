#include "platform/firebird/Database.h"

#include <ibase.h>
#include <locale.h>

#include <optional>

#include "platform/TextCase.h"
#include "platform/ThreadLocale.h"
#include "platform/firebird/StatementCache.h"

namespace platform::firebird {
namespace {

// The file name travels in UTF-8 (the DPB says so), and the embedded engine
// turns a UTF-8 name into the name the file system gets with the character
// set of the calling thread's locale: under C, or any locale that is not
// UTF-8, an accented name fails there ("Cannot transliterate character") or
// names another file. For the length of an attach the calling thread
// therefore uses a UTF-8 character type (the rest of its locale unchanged),
// so the bytes of the name reach the file system as they are, whatever the
// process's locale.
class Utf8CharacterTypeScope {
 public:
  Utf8CharacterTypeScope() {
    locale_t base = ::duplocale(::uselocale(nullptr));
    if (base == nullptr) return;
    locale_.reset(::newlocale(LC_CTYPE_MASK, "C.UTF-8", base));
    if (!locale_) {
      ::freelocale(base);  // the name then passes only under a UTF-8 locale
      return;
    }
    scope_.emplace(locale_.get());
  }

 private:
  platform::LocalePtr locale_;
  std::optional<platform::ThreadLocale> scope_;  // ends before locale_ is freed
};

// The database's SQL dialect, from the attachment's info call.
unsigned sqlDialectOf(Firebird::IAttachment* attachment) {
  const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
  unsigned char answer[16] = {};
  Status st;
  attachment->getInfo(&st, sizeof items, items, sizeof answer, answer);
  if (answer[0] != isc_info_db_sql_dialect) throw Error("The server did not tell the database's SQL dialect");
  // Little-endian: a 2-byte length, then the value in that many bytes.
  unsigned length = answer[1] | (answer[2] << 8);
  unsigned dialect = 0;
  for (unsigned i = 0; i < length && 3 + i < sizeof answer; ++i)
    dialect |= static_cast<unsigned>(answer[3 + i]) << (8 * i);
  return dialect;
}

}  // namespace

Database::Database(ConnectionSettings settings)
    : settings_(std::move(settings)), statements_(std::make_unique<StatementCache>(*this)) {}

Database::~Database() {
  try {
    close();
  } catch (const std::exception& e) {
    // Dropping the object: the attachment is gone either way, and no caller
    // is left to receive the error.
    reportDroppedHandleFailure("close", e.what());  // the rollback or the detach
  }
}

void Database::checkSettings() const {
  if (settings_.connectionString.find('\0') != std::string::npos)
    throw Error("The connection string contains a NUL byte");
  for (const std::string& line : settings_.params) {
    if (line.find('\0') != std::string::npos)
      // Named without its value, which may be a password.
      throw Error("The database parameter " + parseXpbParam(line.substr(0, line.find('\0')), "isc_dpb_").name +
                  " contains a NUL byte");
    if (parseXpbParam(line, "isc_dpb_").name == "config" && line.find_first_of("\r\n") != std::string::npos)
      throw Error("The database parameter config holds a line break: give one setting per config line");
  }
}

bool Database::throughServer() const {
  std::string text = target();
  if (text.starts_with("inet://") || text.starts_with("inet4://") || text.starts_with("inet6://")) return true;
  // "host:path" or "host/port:path"; a path of the local file system
  // begins with '/' and a bare name holds no colon.
  size_t colon = text.find(':');
  return colon != std::string::npos && colon > 0 && text[0] != '/';
}

std::string Database::target() const {
  // An empty server part means a local attachment: without the colon the
  // client's provider list hands the path to the embedded engine.
  const std::string& text = settings_.connectionString;
  if (!text.empty() && text[0] == ':') return text.substr(1);
  return text;
}

Charset Database::requestedCharset() const {
  Charset charset = Charset::windows1252();
  for (const std::string& line : settings_.params) {
    if (platform::trimBlanks(line).empty()) continue;
    XpbParam p = parseXpbParam(line, "isc_dpb_");
    if (p.name == "lc_ctype") charset = Charset::named(p.value);
  }
  return charset;
}

std::vector<unsigned char> Database::buildDpb(bool forCreate) const {
  Status st;
  XpbBuilder dpb(Firebird::IXpbBuilder::DPB, st);
  std::string config;
  for (const std::string& line : settings_.params) {
    if (platform::trimBlanks(line).empty()) continue;
    XpbParam p = parseXpbParam(line, "isc_dpb_");
    unsigned char tag;
    if (p.name == "user_name" || p.name == "user")
      tag = isc_dpb_user_name;
    else if (p.name == "password")
      tag = isc_dpb_password;
    else if (p.name == "sql_role_name")
      tag = isc_dpb_sql_role_name;
    else if (p.name == "lc_ctype")
      continue;  // see requestedCharset
    else if (p.name == "sql_dialect") {
      std::string_view dialect = platform::trimBlanks(p.value);
      if (dialect != "1" && dialect != "3") throw Error("The database parameter sql_dialect must be 1 or 3");
      if (forCreate) dpb->insertInt(&st, isc_dpb_sql_dialect, dialect == "1" ? 1 : 3);
      continue;
    } else if (p.name == "config") {
      config += p.value + "\n";
      continue;
    } else
      throw Error("Unknown database parameter: " + line);
    dpb->insertString(&st, tag, p.value.c_str());
  }
  dpb->insertString(&st, isc_dpb_lc_ctype, requestedCharset().name().c_str());
  if (!config.empty() && throughServer()) dpb->insertString(&st, isc_dpb_config, config.c_str());
  if (forCreate) dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
  // Our paths are UTF-8 bytes; without this the client takes the name for
  // the locale's character set and converts it.
  dpb->insertTag(&st, isc_dpb_utf8_filename);
  const unsigned char* buffer = dpb->getBuffer(&st);
  return std::vector<unsigned char>(buffer, buffer + dpb->getBufferLength(&st));
}

void Database::attach(bool create) {
  checkSettings();
  Charset charset = requestedCharset();
  std::vector<unsigned char> dpb = buildDpb(create);
  auto length = static_cast<unsigned>(dpb.size());
  Status st;
  ProviderHandle provider(master()->getDispatcher());
  AttachmentHandle attached;
  try {
    Utf8CharacterTypeScope utf8Names;
    attached = AttachmentHandle(create ? provider->createDatabase(&st, target().c_str(), length, dpb.data())
                                       : provider->attachDatabase(&st, target().c_str(), length, dpb.data()));
  } catch (const Error& e) {
    std::string note = settings_.attachFailureNote ? settings_.attachFailureNote(e) : "";
    if (note.empty()) throw;
    throw Error(std::string(e.what()) + "\n" + note, e.codes(), e.sqlState());
  }
  sqlDialect_ = sqlDialectOf(attached.get());
  attachment_ = std::move(attached);
  charset_ = charset;
  ++generation_;
}

void Database::open() {
  if (!attachment_) attach(false);
}

void Database::createDatabase() {
  if (attachment_) throw Error("The database is already connected");
  attach(true);
}

void Database::close() {
  if (!attachment_) return;
  statements_->releaseAll();
  if (defaultTransaction_.inTransaction()) {
    try {
      defaultTransaction_.rollback();
    } catch (const std::exception& e) {
      defaultTransaction_.drop();  // detaching ends it anyway
      if (!attachment_) throw;     // the connection was lost: the attachment went with it
      reportDroppedHandleFailure("rollback", e.what());
    }
  }
  ++generation_;
  try {
    Status st;
    attachment_.finish([&](Firebird::IAttachment* a) { a->detach(&st); });
  } catch (...) {
    attachment_.abandon();
    throw;
  }
}

Firebird::IAttachment* Database::attachment() {
  open();
  return attachment_.get();
}

void Database::noteError(const Error& error) {
  if (attachment_ && error.connectionLost()) dropAttachment();
}

void Database::dropAttachment() {
  defaultTransaction_.drop();
  attachment_.abandon();
  ++generation_;
}

}  // namespace platform::firebird
