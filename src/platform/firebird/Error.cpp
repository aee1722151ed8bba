/*
 * Answers questions about a Firebird error by searching its list of numeric status codes. Each
 * predicate is true when any of its codes appears anywhere in that list.
 */
#include "platform/firebird/Error.h"

#include <ibase.h>

#include <algorithm>

namespace platform::firebird {

bool Error::hasCode(intptr_t code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }

bool Error::connectionLost() const {
  // Any one of these codes is enough to treat the attachment as gone; an error with no codes
  // answers false.
  static const intptr_t lost[] = {isc_network_error, isc_net_read_err,       isc_net_write_err, isc_lost_db_connection,
                                  isc_conn_lost,     isc_att_shutdown,       isc_shutdown,      isc_bad_db_handle,
                                  isc_net_connect_err};
  return std::any_of(std::begin(lost), std::end(lost), [this](intptr_t c) { return hasCode(c); });
}

bool Error::noCommonLoginMethod() const { return hasCode(isc_login_error); }

bool Error::wireCryptMismatch() const { return hasCode(isc_wirecrypt_incompatible) || hasCode(isc_miss_wirecrypt); }
bool Error::cannotTransliterate() const {
  return hasCode(isc_transliteration_failed);
}

}  // namespace platform::firebird
