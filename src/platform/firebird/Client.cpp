#include "platform/firebird/Client.h"

#include <ibase.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/Ansi.h"
#include "platform/SystemReport.h"
#include "platform/TextCase.h"

namespace fb {

namespace {
std::atomic<bool> clientInUse{false};
}

Firebird::IMaster* master() {
  static Firebird::IMaster* const instance = [] {
    clientInUse = true;
    return Firebird::fb_get_master_interface();
  }();
  return instance;
}

bool clientStarted() { return clientInUse; }

Firebird::IUtil* util() {
  static Firebird::IUtil* const instance = master()->getUtilInterface();
  return instance;
}

Status::Status() : BaseStatusWrapper(master()->getStatus()) {}

Status::~Status() { dispose(); }

void reportDroppedHandleFailure(std::string_view action, std::string_view message) {
  platform::reportToSystem("Firebird " + std::string(action) + " failed while a handle was dropped: " +
                           std::string(message));
}

void Status::checkException(Status* st) {
  if (st->dirty && (st->getState() & Firebird::IStatus::STATE_ERRORS)) throw errorFrom(st->status);
}

Error errorFrom(Firebird::IStatus* status) {
  std::vector<intptr_t> codes;
  const intptr_t* v = status->getErrors();
  while (v && *v != isc_arg_end) {
    if (*v == isc_arg_gds) codes.push_back(v[1]);
    v += (*v == isc_arg_cstring) ? 3 : 2;
  }
  std::string text(4096, '\0');
  unsigned n = util()->formatStatus(text.data(), static_cast<unsigned>(text.size()), status);
  text.resize(n < text.size() ? n : text.size());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  if (text.empty()) text = "Firebird error";
  FB_SQLSTATE_STRING sqlState = {};
  fb_sqlstate(sqlState, status->getErrors());
  // Names and values quoted in the message come in the connection's code
  // page (or as stored, for charset NONE): Windows-1252 where not UTF-8.
  return Error(platform::utf8OrWindows1252(text), std::move(codes), sqlState);
}

XpbParam parseXpbParam(std::string_view line, std::string_view prefix) {
  size_t eq = line.find('=');
  XpbParam p{platform::lowerAscii(platform::trimBlanks(line.substr(0, eq))), {}};
  if (p.name.starts_with(prefix)) p.name.erase(0, prefix.size());
  if (eq != std::string_view::npos) p.value = line.substr(eq + 1);
  return p;
}

XpbBuilder::XpbBuilder(unsigned kind, Status& st) : builder_(util()->getXpbBuilder(&st, kind, nullptr, 0)) {}

XpbBuilder::~XpbBuilder() { builder_->dispose(); }

}  // namespace fb
