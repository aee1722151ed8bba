/*
 * Defines TGlobal::startDB as a stub that always answers false.
 */
#include "db/UConfigDB.h"
#include "db/UMyDB.h"
#include "service/UGlobal.h"

bool TGlobal::startDB() { return false; }
