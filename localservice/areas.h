#pragma once
// The list of the stand-in's areas (areas.cpp).
#include "area.h"

#include <memory>
#include <vector>

namespace localservice {

// One of each listed area, in the list's order.
std::vector<std::unique_ptr<Area>> makeAreas(State& state);

} // namespace localservice
