#pragma once
// Storage blocks of the reactive-transport coupling that the flow reads.
#include <array>

#include "common/array.hpp"

namespace kx::coupling {

struct Storage {
    std::array<i64, 3> ico2{};        // [1] reaction-source switch, [2] set by the flow assembly
    i64 co2m_flumu = 0;               // 1 when CO2 is a flow component
    Arr<double> reactco2, reacth2o;   // reaction sources per element (kg/s)
    Arr<double> dhreactsum;           // reaction heat per element
};

}  // namespace kx::coupling
