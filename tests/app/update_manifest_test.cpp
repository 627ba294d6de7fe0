/*
 * Builds up an update offer from its cryptographic ground: signing and hashing first, then the
 * version, URL and file name rules, then whole manifests that must satisfy these rules together.
 * The SignedManifest fixture signs whatever values it is given with one fixed test key, so a test
 * can offer a manifest whose signature holds and see another rule refuse it, or change a signed
 * value and see the signature fail. Acceptance takes the offered JSON, the installed version and
 * an UpdateTrust of domain and public key, while the later recheck takes only the accepted
 * manifest and that trust.
 */
#include "app/update/update_manifest.h"
#include "platform/data/update_crypto.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <string>
#include <vector>

namespace vex::app {

namespace update_manifest_test {
namespace {

// Calling value() makes a mistyped hex constant stop the test instead of going on with wrong
// bytes.
std::string bytes(std::string_view hex) { return platform::bytesFromHex(hex).value(); }

// RFC 8032, section 7.1, tests 1 to 3.
struct Rfc8032Vector {
  const char* seed;
  // Compared as text with hexString's output, so its digits must stay lower case; the same holds
  // for signature.
  const char* publicKey;
  const char* message;
  const char* signature;
};
const Rfc8032Vector kRfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

// Borrows the string's bytes without copying. The pointer is good only while that string lives
// unchanged, so callers pass a named string or a member, not a temporary.
const std::uint8_t* u8(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

TEST(Ed25519, Rfc8032VectorsSignAndVerify) {
  for (const auto& v : kRfc8032) {
    SCOPED_TRACE(v.publicKey);
    const std::string seed = bytes(v.seed), key = bytes(v.publicKey), msg = bytes(v.message), sig = bytes(v.signature);
    // The fixed extent of 32 is a promise the compiler can't check from a pointer: the string must
    // hold 32 bytes, which 64 hex digits give.
    std::span<const std::uint8_t, 32> seedSpan(u8(seed), 32);
    EXPECT_EQ(platform::hexString(*platform::ed25519PublicKeyForSeed(seedSpan)), v.publicKey);
    EXPECT_EQ(platform::hexString(*platform::signEd25519(seedSpan, msg)), v.signature);
    // An empty message goes in as a null pointer with size 0, which must count as valid input.
    EXPECT_TRUE(platform::verifyEd25519Signature(u8(sig), u8(key), msg.empty() ? nullptr : u8(msg), msg.size()));
    std::string flipped = sig;
    // Byte 10 lies in the first half of the 64-byte signature, so one wrong bit there is enough
    // for refusal.
    flipped[10] ^= 0x01;
    EXPECT_FALSE(platform::verifyEd25519Signature(u8(flipped), u8(key), u8(msg), msg.size()));
    std::string otherMessage = msg + "x";
    EXPECT_FALSE(platform::verifyEd25519Signature(u8(sig), u8(key), u8(otherMessage), otherMessage.size()));
  }
  // Null signature or key pointers must give false rather than be read. A null message is allowed
  // only with size 0, so a null message of 3 bytes is refused too.
  const std::string key = bytes(kRfc8032[0].publicKey), sig = bytes(kRfc8032[0].signature);
  EXPECT_FALSE(platform::verifyEd25519Signature(nullptr, u8(key), nullptr, 0));
  EXPECT_FALSE(platform::verifyEd25519Signature(u8(sig), nullptr, nullptr, 0));
  EXPECT_FALSE(platform::verifyEd25519Signature(u8(sig), u8(key), nullptr, 3));
}

// Hashing "abc" at once and as "a", nothing, "bc" must give the same digest: piece borders don't
// count, and a zero-length update changes nothing.
TEST(Sha256Stream, PiecesGiveTheDigestOfTheWhole) {
  platform::Sha256Stream whole;
  whole.update("abc", 3);
  EXPECT_EQ(whole.finishHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  platform::Sha256Stream pieces;
  pieces.update("a", 1);
  pieces.update("", 0);
  pieces.update("bc", 2);
  EXPECT_EQ(pieces.finishHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Versions need exactly three numeric parts, compared as numbers: 1.10.0 is newer than 1.9.0, and
// 1.02.4 reads as 1.2.4. Each part must fit 32 unsigned bits, so 4294967295 passes and 4294967296
// does not. If either side fails to parse, the answer is false, so a malformed installed version
// blocks an offer as well.
TEST(UpdateVersion, Comparison) {
  struct Case {
    const char* offered;
    const char* installed;
    bool newer;
  };
  const Case cases[] = {
      {"1.2.4", "1.2.3", true},   {"1.3.0", "1.2.3", true},    {"2.0.0", "1.2.3", true},
      {"1.02.4", "1.2.3", true},  {"1.2.3", "1.2.3", false},   {"1.2.2", "1.2.3", false},
      {"1.10", "1.2.3", false},   {"1.2.3.4", "1.2.3", false}, {"1.2.4 ", "1.2.3", false},
      {"1.10.0", "1.9.0", true},  {"4294967295.0.0", "1.0.0", true}, {"4294967296.0.0", "1.0.0", false},
      {"", "1.2.3", false},       {".1.2", "0.0.0", false},    {"1..2", "0.0.0", false},
      {"1.2.", "0.0.0", false},   {"+1.2.3", "0.0.0", false},  {"1.2.4", "1.2", false},
      {"1.2.4", "bad", false},    {"0.0.1", "0.0.0", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isNewerVersion(c.offered, c.installed), c.newer) << c.offered << " vs " << c.installed;
  }
}

// The host must equal the domain or end in it after a dot with something before that dot; hence
// dl.vexmora.com passes, while evilvexmora.com and .vexmora.com do not. Scheme and host are
// matched in lower case only, and a port or user name is refused outright.
TEST(TrustedUpdateUrl, ByteRulesAndTheDownloadersHost) {
  struct Case {
    const char* url;
    bool trusted;
  };
  const Case cases[] = {
      {"https://vexmora.com/u/v.tar.xz", true},
      {"https://dl.vexmora.com/u/v.tar.xz", true},
      {"https://www.vexmora.com", true},
      {"https://vexmora.com", true},
      {"HTTPS://vexmora.com/u/v.tar.xz", false},
      {"http://vexmora.com/u/v.tar.xz", false},
      {"https://vexmora.com:8443/u/v.tar.xz", false},
      {"https://user@vexmora.com/u/v.tar.xz", false},
      {"https://evilvexmora.com/u/v.tar.xz", false},
      {"https://.vexmora.com/u/v.tar.xz", false},
      {"https://vexmora.com.evil.net/u/v.tar.xz", false},
      {"https:///u/v.tar.xz", false},
      // Another host hidden behind characters the byte rule does not stop at.
      {"https://evil.net?.vexmora.com/v.tar.xz", false},
      {"https://evil.net#.vexmora.com/v.tar.xz", false},
      {"https://evil.net\\.vexmora.com/v.tar.xz", false},
      {"https://evil.net%2f.vexmora.com/v.tar.xz", false},
      {"https://VEXMORA.com/v.tar.xz", false},
  };
  // In the hidden-host cases the text ends in the right domain, yet a URL parser ends the host at
  // '?' or '#', so evil.net would be contacted. A plain suffix comparison would accept them.
  for (const auto& c : cases) EXPECT_EQ(isTrustedUpdateURL(c.url, "vexmora.com"), c.trusted) << c.url;
}

TEST(UpdatePackage, ExtensionAndDownloadName) {
  EXPECT_TRUE(hasUpdatePackageExtension("https://vexmora.com/a/Vexmora-1.2.4.tar.xz"));
  EXPECT_TRUE(hasUpdatePackageExtension("https://vexmora.com/a/V.TAR.XZ"));
  EXPECT_FALSE(hasUpdatePackageExtension("https://vexmora.com/a/V.tar.gz"));
  EXPECT_FALSE(hasUpdatePackageExtension("https://vexmora.com/a/V.dmg"));
  EXPECT_FALSE(hasUpdatePackageExtension("https://vexmora.com/a/V?x=.tar.xz"));
  EXPECT_EQ(updateDownloadFileName("https://vexmora.com/a/V.tar.xz", "U"), "U-V.tar.xz");
  EXPECT_EQ(updateDownloadFileName("https://vexmora.com/a/", "U"), "U-Vexmora-update.tar.xz");
  EXPECT_EQ(updateDownloadFileName("https://vexmora.com", "U"), "U-Vexmora-update.tar.xz");
  EXPECT_EQ(updateDownloadFileName("https://vexmora.com/a/..", "U"), "U-Vexmora-update.tar.xz");
}

// These exact bytes are what gets signed, including the last line feed and the digest's letter
// case. Any change here invalidates signatures made over the old text.
TEST(UpdateManifestText, FourLinesEachEndedByALineFeed) {
  EXPECT_EQ(updateManifestText("1.2.4", "ABcd", "https://x/y.tar.xz"),
            "vexmora-update-v1\nversion=1.2.4\nsha256=ABcd\nurl=https://x/y.tar.xz\n");
}

// A key pair made for the test and a manifest signed with it.
class SignedManifest : public ::testing::Test {
 protected:
  // Ed25519 signatures are deterministic, so this fixed seed gives the same key and signatures on
  // each run.
  const std::string seed = std::string(32, '\x42');
  // Returns the 32 raw bytes, not hex, as UpdateTrust expects. The key comes in a temporary, so it
  // is copied into the string within the same expression.
  std::string publicKey() {
    return std::string(reinterpret_cast<const char*>(
                           platform::ed25519PublicKeyForSeed(std::span<const std::uint8_t, 32>(u8(seed), 32))->data()),
                       32);
  }
  // Signs only version, digest and URL, and returns 128 hex digits.
  QString sign(const QString& version, const QString& sha, const QString& url) {
    const auto sig = platform::signEd25519(std::span<const std::uint8_t, 32>(u8(seed), 32),
                                           updateManifestText(version.toStdString(), sha.toStdString(), url.toStdString()));
    return QString::fromStdString(platform::hexString(*sig));
  }
  // Signs the values as given, even when they break a rule. The "extra" entry lies outside the
  // signature and shows what happens to unknown keys.
  QJsonObject manifest(const QString& version = "1.2.4",
                       const QString& sha = QString(64, QLatin1Char('a')),
                       const QString& url = "https://dl.vexmora.com/v/Vexmora-1.2.4.tar.xz") {
    return {{"version", version}, {"sha256", sha}, {"url", url}, {"signature", sign(version, sha, url)}, {"extra", 7}};
  }
  UpdateTrust trust() { return {"vexmora.com", publicKey()}; }
};

TEST_F(SignedManifest, AcceptsOnlyWhatWasSigned) {
  const QJsonObject good = manifest();
  const auto accepted = acceptUpdateManifest(good, "1.2.3", trust());
  ASSERT_TRUE(accepted);
  // Missing notes read as empty rather than causing refusal, and unknown keys stay in the
  // dictionary.
  EXPECT_EQ(accepted->notes, "");
  EXPECT_EQ(accepted->dictionary.value("notes").toString(), "");
  EXPECT_EQ(accepted->dictionary.value("extra").toInt(), 7);

  struct Change {
    const char* key;
    QJsonValue value;
    bool accepted;
  };
  const QString sig = good.value("signature").toString();
  // Notes are not signed, so they may change, and the signature's hex may be in either case. It
  // must have exactly 128 hex digits: 127, 129 or a 'g' at the end are refused. Numbers in place
  // of strings are refused, not converted.
  const Change changes[] = {
      {"notes", "anything", true},
      {"signature", sig.toUpper(), true},
      {"version", "1.2.5", false},
      {"sha256", QString(63, QLatin1Char('a')) + "b", false},
      {"url", "https://dl.vexmora.com/v/Vexmora-1.2.5.tar.xz", false},
      {"signature", sig.left(127), false},
      {"signature", sig + "0", false},
      {"signature", sig.left(127) + "g", false},
      {"signature", 5, false},
      {"version", 124, false},
  };
  for (const auto& c : changes) {
    // Starts from the good manifest each time, so one change can't hide the effect of the next.
    QJsonObject changed = good;
    changed.insert(c.key, c.value);
    EXPECT_EQ(acceptUpdateManifest(changed, "1.2.3", trust()).has_value(), c.accepted) << c.key;
  }
  // The signature holds in these three calls; what fails is an offer equal to the installed
  // version, a build without a public key, and a URL outside the given domain.
  EXPECT_FALSE(acceptUpdateManifest(good, "1.2.4", trust()));
  EXPECT_FALSE(acceptUpdateManifest(good, "1.2.3", {"vexmora.com", std::nullopt}));
  EXPECT_FALSE(acceptUpdateManifest(good, "1.2.3", {"other.com", publicKey()}));
}

TEST_F(SignedManifest, RefusesUnsignedRulesEvenWhenSigned) {
  // Signed, but the URL or digest breaks a rule.
  EXPECT_FALSE(acceptUpdateManifest(manifest("1.2.4", QString(64, 'a'), "https://dl.vexmora.com/v/V.dmg"), "1.2.3", trust()));
  EXPECT_FALSE(acceptUpdateManifest(manifest("1.2.4", QString(64, 'a'), "https://evil.net/v/V.tar.xz"), "1.2.3", trust()));
  // Sixty-four 'z' characters have the right length but are not hex digits.
  EXPECT_FALSE(acceptUpdateManifest(manifest("1.2.4", QString(64, 'z'), "https://dl.vexmora.com/v/V.tar.xz"), "1.2.3", trust()));
}

// A signed URL whose decoded path holds a control character is refused, and
// the download's file name never holds one, whatever reaches it.
TEST_F(SignedManifest, ControlCharactersInTheDecodedPathAreRefused) {
  // Each URL still ends in .tar.xz as written; only decoding shows the control character. %C2%85
  // is the UTF-8 form of U+0085, a control character above the ASCII range, and the third URL has
  // its %00 in a directory, so the whole path counts.
  const char* urls[] = {
      "https://dl.vexmora.com/v/V%00.tar.xz",
      "https://dl.vexmora.com/v/V%00x.tar.xz",
      "https://dl.vexmora.com/v%00/V.tar.xz",
      "https://dl.vexmora.com/v/V%0a.tar.xz",
      "https://dl.vexmora.com/v/V%1F.tar.xz",
      "https://dl.vexmora.com/v/V%7f.tar.xz",
      "https://dl.vexmora.com/v/V%C2%85.tar.xz",
  };
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(hasUpdatePackageExtension(url));
    EXPECT_FALSE(acceptUpdateManifest(manifest("1.2.4", QString(64, 'a'), url), "1.2.3", trust()));
    const QString name = updateDownloadFileName(url, "U");
    for (const QChar c : name) EXPECT_GE(c.unicode(), 0x20) << name.toStdString();
  }
  // The whole name is replaced by the fallback; the bad character is not merely cut out.
  EXPECT_EQ(updateDownloadFileName("https://dl.vexmora.com/v/V%00.tar.xz", "U"), "U-Vexmora-update.tar.xz");
  // Other escapes still decode as before.
  EXPECT_TRUE(acceptUpdateManifest(manifest("1.2.4", QString(64, 'a'), "https://dl.vexmora.com/v/V%20x.tar.xz"), "1.2.3", trust()));
  EXPECT_EQ(updateDownloadFileName("https://dl.vexmora.com/v/V%20x.tar.xz", "U"), "U-V x.tar.xz");
}

// The signature covers the digest's letters as written, so acceptance must keep the capitals.
// Lower-casing them names the same digest but alters the signed text, and the recheck then fails.
TEST_F(SignedManifest, UpperCaseDigestPassesTheCheckAndTheRecheck) {
  const auto accepted = acceptUpdateManifest(manifest("1.2.4", QString(64, QLatin1Char('A'))), "1.2.3", trust());
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(recheckUpdateManifest(*accepted, trust()));
  UpdateManifest tampered = *accepted;
  tampered.sha256 = QString(64, QLatin1Char('a'));
  EXPECT_FALSE(recheckUpdateManifest(tampered, trust()));
}

// An expected size of zero or less means unknown, and then only the received amount is shown. The
// percentage is rounded down, so 1048575 of 1048576 bytes gives 99%, while the megabytes, of
// 1048576 bytes each, are rounded to one decimal and already show 1.0.
TEST(UpdateProgressText, KnownAndUnknownSizes) {
  struct Case {
    std::int64_t received, expected;
    const char* text;
  };
  const Case cases[] = {
      {0, 1048576, "正在下载安装包… 0%（0.0 / 1.0 MB）"},
      {524288, 1048576, "正在下载安装包… 50%（0.5 / 1.0 MB）"},
      {1048575, 1048576, "正在下载安装包… 99%（1.0 / 1.0 MB）"},
      {3 * 1048576, 3 * 1048576, "正在下载安装包… 100%（3.0 / 3.0 MB）"},
      {1572864, 0, "正在下载安装包… 1.5 MB"},
      {1572864, -1, "正在下载安装包… 1.5 MB"},
      {0, 0, "正在下载安装包… 0.0 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(updateProgressText(c.received, c.expected).toStdString(), c.text);
}

}  // namespace
}  // namespace update_manifest_test

}  // namespace vex::app
