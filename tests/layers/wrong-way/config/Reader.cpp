#include "service/Context.h"
