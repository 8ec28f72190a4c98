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

// [Settings] PricePerUnitP and PricePerUnitI as the settings store reads them (0 when absent or
// unreadable), each time the history window opens, so a change in 詳細設定 shows at once.
UnitPrices loadUnitPrices(Profile& profile);

}  // namespace varnel
