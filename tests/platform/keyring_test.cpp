/*
 * Checks the keyring calls against a private keyring shared by the suite: an item is stored, read
 * back, replaced and deleted under a service and account pair.
 */
#include "platform/data/keyring.h"

#include <gtest/gtest.h>

#include "support/private_keyring.h"

namespace keyring_test {

using namespace vex::platform;

namespace {

class KeyringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startError_ = vex::testing::startPrivateKeyring(); }
  static void TearDownTestSuite() { vex::testing::stopPrivateKeyring(); }
  // The assertion repeats the suite's start error in each test, so a keyring that did not start
  // stops the test before its body runs.
  void SetUp() override { ASSERT_EQ(startError_, ""); }
  static inline std::string startError_;
};

TEST_F(KeyringTest, StoreReadReplaceDelete) {
  const std::string service = "com.vexmora.Vexmora.ocr";
  auto missing = keyringRead(service, "authorization");
  EXPECT_FALSE(missing.found);
  EXPECT_FALSE(missing.error.has_value());

  // Store and delete return something that is false on success, hence the inverted assertions; the
  // non-ASCII value must come back byte for byte.
  ASSERT_FALSE(keyringStore(service, "authorization", "Vexmora OCR", "Bearer 一二三"));
  auto stored = keyringRead(service, "authorization");
  ASSERT_TRUE(stored.found);
  EXPECT_EQ(stored.value, "Bearer 一二三");

  ASSERT_FALSE(keyringStore(service, "authorization", "Vexmora OCR", "second"));
  EXPECT_EQ(keyringRead(service, "authorization").value, "second");
  EXPECT_FALSE(keyringRead(service, "other").found);  // the account is part of the key

  EXPECT_FALSE(keyringDelete(service, "authorization"));
  EXPECT_FALSE(keyringRead(service, "authorization").found);
  EXPECT_FALSE(keyringDelete(service, "authorization"));  // deleting a missing item succeeds
}

}  // namespace

}  // namespace keyring_test
