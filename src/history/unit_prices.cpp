/*
 * Reads both prices afresh from the profile's advanced settings at every call.
 */
#include "history/unit_prices.h"

#include "store/settings_store.h"

namespace varnel {

UnitPrices loadUnitPrices(Profile& profile) {
  const AdvancedSettings settings = SettingsStore(profile).loadAdvanced();
  return {settings.PricePerUnitP, settings.PricePerUnitI};
}

}  // namespace varnel
