#include "service/UGlobal.h"

int main() {
  global = std::make_unique<TGlobal>();
  writeLog("start");
  return 0;
}
