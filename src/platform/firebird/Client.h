#pragma once
// Access to the Firebird client library (libfbclient, OO API): the master and
// utility interfaces, a status object that turns every failed call into an
// platform::firebird::Error, and owning handles for the client's reference-counted objects.
#include <firebird/Interface.h>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "platform/firebird/Error.h"

namespace platform::firebird {

Firebird::IMaster* master();
Firebird::IUtil* util();
// Whether the client library has been used by this process (it reads its
// configuration on first use).
bool clientStarted();

// Status of one or more calls. A failed call throws platform::firebird::Error with the
// formatted status vector right where it happens.
class Status : public Firebird::BaseStatusWrapper<Status> {
 public:
  Status();
  ~Status();
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  static void checkException(Status* status);
};

// Builds the platform::firebird::Error of a status vector (also used for the vector of a
// call that did not go through platform::firebird::Status).
Error errorFrom(Firebird::IStatus* status);

// Reports a failed rollback or detach of a handle being dropped through the
// system report: no caller is left to receive the error.
void reportDroppedHandleFailure(std::string_view action, std::string_view message);

// Owns one client interface. When dropped it is ended by End (detach,
// rollback, close, free), and released plainly if that fails (a failed
// detach or rollback is reported first).
template <class T, void (*End)(T*, Status&)>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T* p) : p_(p) {}
  Handle(Handle&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Ends the object now; errors are swallowed (the object is released).
  void reset() noexcept {
    if (!p_) return;
    T* p = std::exchange(p_, nullptr);
    try {
      Status st;
      End(p, st);  // on success the client releases the interface itself
    } catch (...) {
      p->release();
    }
  }
  // Ends the object with a call whose failure the caller must see (commit,
  // detach). On success the client has released the interface; on failure
  // it is still ours and the error goes on.
  template <class F>
  void finish(F&& endCall) {
    endCall(p_);
    p_ = nullptr;
  }
  // Releases without ending (the parent attachment is already gone).
  void abandon() noexcept {
    if (p_) std::exchange(p_, nullptr)->release();
  }

 private:
  T* p_ = nullptr;
};

namespace detail {
template <class Call>
void reportingFailure(std::string_view action, Call&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    reportDroppedHandleFailure(action, e.what());
    throw;
  }
}
// Database::close() ends every attachment (and ~Database reports a failed
// one), so the handle itself never detaches a live attachment.
inline void detachAttachment(Firebird::IAttachment* p, Status& st) { p->detach(&st); }
inline void rollbackTransaction(Firebird::ITransaction* p, Status& st) {
  reportingFailure("rollback", [&] { p->rollback(&st); });
}
inline void freeStatement(Firebird::IStatement* p, Status& st) { p->free(&st); }
inline void closeResultSet(Firebird::IResultSet* p, Status& st) { p->close(&st); }
inline void cancelBlob(Firebird::IBlob* p, Status& st) { p->cancel(&st); }
template <class T>
void releaseOnly(T* p, Status&) {
  p->release();
}
}  // namespace detail

using AttachmentHandle = Handle<Firebird::IAttachment, detail::detachAttachment>;
using TransactionHandle = Handle<Firebird::ITransaction, detail::rollbackTransaction>;
using StatementHandle = Handle<Firebird::IStatement, detail::freeStatement>;
using ResultSetHandle = Handle<Firebird::IResultSet, detail::closeResultSet>;
using BlobHandle = Handle<Firebird::IBlob, detail::cancelBlob>;
using MetadataHandle = Handle<Firebird::IMessageMetadata, detail::releaseOnly<Firebird::IMessageMetadata>>;
using MetadataBuilderHandle = Handle<Firebird::IMetadataBuilder, detail::releaseOnly<Firebird::IMetadataBuilder>>;
using ProviderHandle = Handle<Firebird::IProvider, detail::releaseOnly<Firebird::IProvider>>;

// One "name=value" line of a DPB parameter list: the name trimmed,
// in lower case and without `prefix` ("isc_dpb_"); the value is
// what follows the first '=' (empty without one).
struct XpbParam {
  std::string name;
  std::string value;
};
XpbParam parseXpbParam(std::string_view line, std::string_view prefix);

// A parameter block builder (DPB, TPB, BPB) that is disposed of when dropped.
class XpbBuilder {
 public:
  XpbBuilder(unsigned kind, Status& st);
  ~XpbBuilder();
  XpbBuilder(const XpbBuilder&) = delete;
  XpbBuilder& operator=(const XpbBuilder&) = delete;
  Firebird::IXpbBuilder* operator->() const { return builder_; }

 private:
  Firebird::IXpbBuilder* builder_;
};

}  // namespace platform::firebird
