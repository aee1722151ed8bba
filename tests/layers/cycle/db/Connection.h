#pragma once
#include "web/Poster.h"
