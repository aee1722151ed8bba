#pragma once
#include "db/Connection.h"
