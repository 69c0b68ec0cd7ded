#pragma once
#include "support/ProgramRun.h"
