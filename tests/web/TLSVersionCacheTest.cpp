// Reading versions back from the process-wide list: substring match,
// characters 2 to 4 of an entry, first entry that gives a code wins.
#include <gtest/gtest.h>

#include "web/UOHTTP.h"
#include "web/UTLSVersionCache.h"

namespace {

TEST(TLSVersionCache, FindsTheFirstEntryContainingTheAddress) {
  for (const char* entry : {"[1.2], https://exact.test/form", "[9.9], https://tag.test/", "[1.1], https://tag.test/",
                            "[1.3], https://first.test/a", "[1.2], https://first.test/a", "1.2", "[1.2]"})
    tlsVersionCache.append(entry);

  struct Case {
    const char* address;
    int code;
  };
  for (const Case& c : {Case{"https://exact.test/form", 12}, Case{"https://exact.test/fo", 12},
                        Case{"https://exact.test/form/more", -1}, Case{"HTTPS://exact.test/form", -1},
                        Case{"https://tag.test/", 11}, Case{"https://first.test/a", 13},
                        Case{"https://none.test/", -1}})
    EXPECT_EQ(findCachedTLSVersion(c.address), c.code) << c.address;
  // A cached address is answered without any network traffic (nothing
  // listens on port 1).
  tlsVersionCache.append("[1.2], https://127.0.0.1:1/form");
  EXPECT_EQ(THTTP::getTLSVersion("https://127.0.0.1:1/form"), 12);
}

}  // namespace
