/*
 * Checks and makes Ed25519 signatures, converts bytes to and from hexadecimal, and computes
 * SHA-256 digests, with OpenSSL doing the cryptography. The signature functions wrap raw key bytes
 * in an EVP_PKEY, run a one-shot operation in a fresh context and treat a result other than 1 as
 * failure. A Sha256Stream takes update calls and then one finishHex; sha256HexOfFile drives it
 * over a file.
 */
#include "platform/data/update_crypto.h"

#include <openssl/evp.h>

#include <cstdio>

namespace vex::platform {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Reads 32 key bytes and 64 signature bytes from bare pointers, so the caller must provide those
// sizes.
bool verifyEd25519Signature(const std::uint8_t* signature, const std::uint8_t* publicKey,
                            const std::uint8_t* message, std::size_t messageLength) {
  if (!signature || !publicKey || (!message && messageLength != 0)) return false;
  Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey, 32));
  MdCtx ctx(EVP_MD_CTX_new());
  if (!key || !ctx) return false;
  // The digest argument is null because Ed25519 does its own hashing, which is also why the whole
  // message goes in at once.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  static const std::uint8_t empty = 0;
  // A null message of length 0 is a valid empty message and gets the address of a real byte.
  // OpenSSL can also return a negative value, which a plain truth test would accept, hence == 1.
  return EVP_DigestVerify(ctx.get(), signature, 64, message ? message : &empty, messageLength) == 1;
}

std::optional<Ed25519Signature> signEd25519(std::span<const std::uint8_t, 32> privateSeed,
                                            std::string_view message) {
  Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateSeed.data(), 32));
  MdCtx ctx(EVP_MD_CTX_new());
  if (!key || !ctx) return std::nullopt;
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return std::nullopt;
  Ed25519Signature signature{};
  // Holds the buffer size going in and the number of bytes written coming out.
  std::size_t length = signature.size();
  if (EVP_DigestSign(ctx.get(), signature.data(), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
      length != signature.size()) {
    return std::nullopt;
  }
  return signature;
}

std::optional<Ed25519PublicKey> ed25519PublicKeyForSeed(std::span<const std::uint8_t, 32> privateSeed) {
  Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateSeed.data(), 32));
  if (!key) return std::nullopt;
  Ed25519PublicKey publicKey{};
  std::size_t length = publicKey.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &length) != 1 || length != 32) return std::nullopt;
  return publicKey;
}

std::string hexString(std::span<const std::uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 0x0F]);
  }
  return text;
}

std::optional<std::string> bytesFromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexValue(hex[i]);
    const int low = hexValue(hex[i + 1]);
    // hexValue gives -1 for a non-digit, so this test must precede the shift. The text "4a" gives
    // 4 and 10, joined as 0x4A; empty text gives an empty string, not nullopt.
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>((high << 4) | low));
  }
  return bytes;
}

struct Sha256Stream::State {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
  bool ok = false;
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {
  state_->ok = state_->ctx && EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr) == 1;
}

// Defined here because unique_ptr needs the complete State to delete it.
Sha256Stream::~Sha256Stream() = default;

bool Sha256Stream::update(const void* data, std::size_t length) {
  if (!state_->ok) return false;
  // A failure sticks, so no digest comes out of a stream that missed a piece.
  if (length != 0 && EVP_DigestUpdate(state_->ctx.get(), data, length) != 1) state_->ok = false;
  return state_->ok;
}

std::string Sha256Stream::finishHex() {
  if (!state_->ok) return {};
  // Ends the stream: a later update returns false and a second finishHex an empty string.
  state_->ok = false;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->ctx.get(), digest, &length) != 1 || length != 32) return {};
  return hexString({digest, length});
}

std::string sha256HexOfFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  Sha256Stream stream;
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    if (n > 0 && !stream.update(buffer, n)) ok = false;
    // A short read means end of file or an error, and ferror tells which. An empty file still
    // gives 64 digits, the digest of empty input.
    if (n < sizeof buffer) {
      if (std::ferror(file)) ok = false;
      break;
    }
  }
  std::fclose(file);
  return ok ? stream.finishHex() : std::string();
}

}  // namespace vex::platform
