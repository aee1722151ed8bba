#include "platform/firebird/Client.h"

#include <ibase.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "platform/Windows1252.h"
#include "platform/SystemReport.h"
#include "platform/TextCase.h"

namespace platform::firebird {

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

namespace {

// Status vectors of this thread not in use. Every client call needs one,
// and a new one is an allocation in the client; a few kept per thread
// serve the calls of a hot loop.
//
// A call made while the thread's objects are being destroyed (a static
// connection closed at exit) finds the pool closed and goes without it.
thread_local bool statusPoolClosed = false;  // plain: readable to the thread's end

class StatusPool {
 public:
  ~StatusPool() {
    statusPoolClosed = true;
    for (size_t i = 0; i < count_; ++i) free_[i]->dispose();
    count_ = 0;
  }
  Firebird::IStatus* take() { return statusPoolClosed || !count_ ? master()->getStatus() : free_[--count_]; }
  void giveBack(Firebird::IStatus* status) noexcept {
    if (statusPoolClosed || count_ == free_.size()) {
      status->dispose();
      return;
    }
    status->init();
    free_[count_++] = status;
  }

 private:
  std::array<Firebird::IStatus*, 8> free_{};
  size_t count_ = 0;
};

thread_local StatusPool statusPool;

}  // namespace

Status::Status() : BaseStatusWrapper(statusPool.take()) {}

Status::~Status() { statusPool.giveBack(status); }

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

}  // namespace platform::firebird
