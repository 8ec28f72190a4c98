// What a billing unit costs, for the history's estimated cost ("料金(目安)").
#pragma once

#include <cstdint>

#include "accounting/types.h"
#include "store/profile.h"

namespace varnel {

// Yen per billing unit of each kind; 0 shows no cost.
struct UnitPrices {
  std::uint32_t phone = 0;
  std::uint32_t net = 0;

  std::uint32_t of(LineKind kind) const { return kind == LineKind::phone ? phone : net; }
  bool any() const { return phone != 0 || net != 0; }
};

// [Settings] PricePerUnitP and PricePerUnitI, 0 when absent. The one place the history reads
// them: it goes through the settings store once that reads them itself.
UnitPrices loadUnitPrices(Profile& profile);

}  // namespace varnel
