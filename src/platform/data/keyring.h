#pragma once
// Credentials in the desktop keyring (Secret Service through libsecret),
// looked up by the attributes "service" and "account". There is no plaintext
// fallback: without a keyring nothing is stored.

#include <optional>
#include <string>

namespace vex::platform {

struct KeyringError {
  int code = 0;  // libsecret / GLib error code
  std::string message;
};

struct KeyringLookup {
  bool found = false;
  std::string value;  // UTF-8
  std::optional<KeyringError> error;
};

// A missing item is "not found", not an error.
KeyringLookup keyringRead(const std::string& service, const std::string& account);
// Replaces any earlier value.
std::optional<KeyringError> keyringStore(const std::string& service, const std::string& account,
                                         const std::string& label, const std::string& value);
// Deleting a missing item succeeds.
std::optional<KeyringError> keyringDelete(const std::string& service, const std::string& account);

}  // namespace vex::platform
