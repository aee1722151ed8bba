#include "e2e/DemoDatabase.h"

#include "support/TempDir.h"

namespace e2e {

bool provideStartableConfiguration(const ServiceFolder& folder) {
  // The project's demo script writes demo.fdb and a config.xml naming it
  // with an empty Servidor (attached through the embedded engine).
  return testing_support::runShell("sh " + shellWord(testing_support::sourcePath("scripts/make-demo-db.sh")) + " " +
                                   shellWord(folder.path())) == 0;
}

}  // namespace e2e
