#include "settings.hpp"

#include <gtest/gtest.h>
