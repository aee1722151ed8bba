#include "e2e/DemoDatabase.h"

#include "platform/ShellQuote.h"
#include "support/TempDir.h"

namespace e2e {

bool provideStartableConfiguration(const ServiceFolder& folder, int sqlDialect) {
  // The project's demo script writes demo.fdb and a config.xml naming it
  // with an empty Servidor (attached through the embedded engine).
  // isql takes the database's path in its locale's character set: a UTF-8
  // locale lets a folder with accented letters through.
  return testing_support::runShell("LC_ALL=C.UTF-8 sh " + platform::shellQuote(testing_support::sourcePath("scripts/make-demo-db.sh")) + " " +
                                   platform::shellQuote(folder.path()) + " demo.fdb " + std::to_string(sqlDialect)) == 0;
}

}  // namespace e2e
