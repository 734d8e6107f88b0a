/*
 * An empty type derived from Low, whose header it includes.
 */
#pragma once
#include "engine/low/Low.h"
struct High : Low {};
