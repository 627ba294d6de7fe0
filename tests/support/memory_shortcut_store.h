/*
 * Keeps settings in memory so that tests can check how shortcut code copes with absent, valid and
 * mistyped values. All setters write to one variant map, and the typed readers answer only when
 * the held alternative matches.
 */
#pragma once
// Test double: slot keys in a map, with a way to store a wrongly typed value.

#include "app/hotkeys/shortcut_slots.h"

#include <map>
#include <string>
#include <variant>

namespace vex::app {

class MemoryShortcutStore : public ShortcutSettingsStore {
 public:
  std::optional<int64_t> storedInteger(const std::string& key) const override {
    auto it = values_.find(key);
    // A value of another type reads like an absent one, though hasStoredValue still reports the
    // key.
    if (it == values_.end() || !std::holds_alternative<int64_t>(it->second)) return std::nullopt;
    return std::get<int64_t>(it->second);
  }
  std::optional<bool> storedBool(const std::string& key) const override {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<bool>(it->second)) return std::nullopt;
    return std::get<bool>(it->second);
  }
  bool hasStoredValue(const std::string& key) const override { return values_.count(key) != 0; }
  void setInteger(const std::string& key, int64_t value) override { values_[key] = value; }
  void setBool(const std::string& key, bool value) override { values_[key] = value; }
  void removeValue(const std::string& key) override { values_.erase(key); }
  // There is nothing to flush; the count lets a test check that the code under test asked for it.
  void synchronize() override { ++synchronizeCount_; }

  void setWrongType(const std::string& key) { values_[key] = std::string("text"); }
  int synchronizeCount() const { return synchronizeCount_; }
  // Stored values stay; only the count starts again.
  void resetCounters() { synchronizeCount_ = 0; }

 private:
  std::map<std::string, std::variant<int64_t, bool, std::string>> values_;
  int synchronizeCount_ = 0;
};

}  // namespace vex::app
