#include "history/unit_prices.h"

namespace varnel {

UnitPrices loadUnitPrices(Profile& profile) {
  return {profile.readInt("Settings", "PricePerUnitP", 0),
          profile.readInt("Settings", "PricePerUnitI", 0)};
}

}  // namespace varnel
