#include "platform/firebird/Database.h"

#include <ibase.h>
#include <locale.h>

#include <optional>

#include "platform/TextCase.h"
#include "platform/ThreadLocale.h"
#include "platform/firebird/StatementCache.h"
#include "platform/firebird/Transaction.h"

namespace fb {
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

}  // namespace

Database::Database() : statements_(std::make_unique<StatementCache>(*this)) {}

Database::~Database() {
  try {
    close();
  } catch (const std::exception& e) {
    // Dropping the object: the attachment is gone either way, and no caller
    // is left to receive the error.
    reportDroppedHandleFailure("detach", e.what());
  }
  if (defaultTransaction_) defaultTransaction_->setDatabase(nullptr);
}

void Database::setConnectionString(std::string text) {
  if (text.find('\0') != std::string::npos) throw Error("The connection string contains a NUL byte");
  connectionString_ = std::move(text);
}

void Database::setParams(std::vector<std::string> lines) {
  for (const std::string& line : lines)
    if (line.find('\0') != std::string::npos)
      // Named without its value, which may be a password.
      throw Error("The database parameter " + parseXpbParam(line.substr(0, line.find('\0')), "isc_dpb_").name +
                  " contains a NUL byte");
  params_ = std::move(lines);
}

void Database::setDefaultTransaction(Transaction* transaction) {
  defaultTransaction_ = transaction;
  if (transaction) transaction->setDatabase(this);
}

std::string Database::target() const {
  // An empty server part means a local attachment: without the colon the
  // client's provider list hands the path to the embedded engine.
  if (!connectionString_.empty() && connectionString_[0] == ':') return connectionString_.substr(1);
  return connectionString_;
}

Charset Database::requestedCharset() const {
  Charset charset = Charset::windows1252();
  for (const std::string& line : params_) {
    if (platform::trimBlanks(line).empty()) continue;
    XpbParam p = parseXpbParam(line, "isc_dpb_");
    if (p.name == "lc_ctype") charset = Charset::named(p.value);
  }
  return charset;
}

std::vector<unsigned char> Database::buildDpb(bool forCreate) const {
  Status st;
  XpbBuilder dpb(Firebird::IXpbBuilder::DPB, st);
  for (const std::string& line : params_) {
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
    else
      throw Error("Unknown database parameter: " + line);
    dpb->insertString(&st, tag, p.value.c_str());
  }
  dpb->insertString(&st, isc_dpb_lc_ctype, requestedCharset().name().c_str());
  if (forCreate) dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
  // Our paths are UTF-8 bytes; without this the client takes the name for
  // the locale's character set and converts it.
  dpb->insertTag(&st, isc_dpb_utf8_filename);
  const unsigned char* buffer = dpb->getBuffer(&st);
  return std::vector<unsigned char>(buffer, buffer + dpb->getBufferLength(&st));
}

void Database::attach(bool create) {
  Charset charset = requestedCharset();
  std::vector<unsigned char> dpb = buildDpb(create);
  auto length = static_cast<unsigned>(dpb.size());
  Status st;
  ProviderHandle provider(master()->getDispatcher());
  Utf8CharacterTypeScope utf8Names;
  attachment_ = AttachmentHandle(create ? provider->createDatabase(&st, target().c_str(), length, dpb.data())
                                        : provider->attachDatabase(&st, target().c_str(), length, dpb.data()));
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
  if (defaultTransaction_ && defaultTransaction_->inTransaction()) {
    try {
      defaultTransaction_->rollback();
    } catch (...) {
      defaultTransaction_->drop();  // detaching ends it anyway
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
  if (defaultTransaction_) defaultTransaction_->drop();
  attachment_.abandon();
  ++generation_;
}

}  // namespace fb
