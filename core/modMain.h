#pragma once
// The shared procedures of the program's main module, gathered in one include.
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RandomData.h"
#include "core/Validation.h"
