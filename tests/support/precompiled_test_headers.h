// The headers that nearly every test program parses, Qt's aside: compiled
// once into the precompiled header of the tests that do not link Qt
// (vex_test_pch_plain in cmake/VexmoraTargets.cmake) and reused by each.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
