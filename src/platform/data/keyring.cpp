/*
 * Reads, stores and deletes one secret at a time through libsecret's blocking calls, matching
 * items by service and account under one shared schema. Each operation starts with a null GError,
 * and takeError turns one that was set into a KeyringError. Nothing but the schema is kept between
 * calls.
 */
#include "platform/data/keyring.h"

#include <libsecret/secret.h>

namespace vex::platform {

namespace {

// SECRET_SCHEMA_DONT_MATCH_NAME makes lookups go by the two attributes alone, so items saved under
// another schema name are found too.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "com.vexmora.Vexmora.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

// Consumes the error: the message is copied out before g_error_free.
KeyringError takeError(GError* error) {
  KeyringError result{error->code, error->message ? error->message : ""};
  g_error_free(error);
  return result;
}

}  // namespace

KeyringLookup keyringRead(const std::string& service, const std::string& account) {
  KeyringLookup lookup;
  GError* error = nullptr;
  gchar* password = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                                                account.c_str(), nullptr);
  if (error) {
    lookup.error = takeError(error);
    return lookup;
  }
  // Null without an error means no such item, so found stays false; an empty secret still sets
  // found.
  if (password) {
    lookup.found = true;
    lookup.value = password;
    secret_password_free(password);
  }
  return lookup;
}

std::optional<KeyringError> keyringStore(const std::string& service, const std::string& account,
                                         const std::string& label, const std::string& value) {
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                           &error, "service", service.c_str(), "account", account.c_str(), nullptr);
  if (error) return takeError(error);
  if (!ok) return KeyringError{-1, "the keyring refused the item"};
  return std::nullopt;
}

std::optional<KeyringError> keyringDelete(const std::string& service, const std::string& account) {
  GError* error = nullptr;
  // The result is ignored because false without an error only means that nothing matched.
  secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(),
                             nullptr);
  if (error) return takeError(error);
  return std::nullopt;
}

}  // namespace vex::platform
