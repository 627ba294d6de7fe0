/*
 * Checks the rules that a capture artifact keeps for its metadata, its constructors and its
 * pixels, by building small solid images and reading the results back. validRecord() and image()
 * give a matching 100x50 pair, which the table cases then alter. The later tests follow an
 * artifact through its life: built from pixels, or dormant with only a size, given an editable
 * document, stripped of its images and given them back. A constructor refuses with a null pointer,
 * so tests assert the pointer before reading through it.
 */
#include "capture/output/capture_artifact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace artifact_test {

using namespace vex::capture;

namespace {

// This record passes validation as it stands, so a table case's result can be laid to its own
// change. The size has to stay in step with image(100, 50), since the rebuild constructor compares
// the two.
ArtifactMetadata validRecord() {
  ArtifactMetadata m;
  // Exactly 32 lower-case hex digits: the cases below show 31, 33, an upper-case letter and a 'g'
  // being refused.
  m.identifier = "0123456789abcdef0123456789abcdef";
  m.createdUnixMilliseconds = 1700000000000;
  m.source = kArtifactSourceReloaded;
  m.pixelWidth = 100;
  m.pixelHeight = 50;
  m.sourceRect = SourceRect{0, 0, 100, 50, kSourceRectImagePixels};
  return m;
}

QImage image(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // QImage leaves the pixels of a new image uninitialized, so fill them before anything reads
  // them.
  img.fill(Qt::red);
  return img;
}

TEST(ArtifactMetadataValidation, RulesInOrder) {
  // Static, so the lambdas below can name these values without capturing them; a lambda with a
  // capture would not convert to the plain function pointer in Case.
  static constexpr double inf = std::numeric_limits<double>::infinity();
  static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    void (*change)(ArtifactMetadata&);
    bool valid;
  } cases[] = {
      {"valid", [](ArtifactMetadata&) {}, true},
      {"schema 2", [](ArtifactMetadata& m) { m.schemaVersion = 2; }, false},
      {"schema 0", [](ArtifactMetadata& m) { m.schemaVersion = 0; }, false},
      {"upper-case id", [](ArtifactMetadata& m) { m.identifier[3] = 'A'; }, false},
      {"31 chars", [](ArtifactMetadata& m) { m.identifier.pop_back(); }, false},
      {"33 chars", [](ArtifactMetadata& m) { m.identifier += "a"; }, false},
      {"non-hex", [](ArtifactMetadata& m) { m.identifier[0] = 'g'; }, false},
      {"created 0", [](ArtifactMetadata& m) { m.createdUnixMilliseconds = 0; }, false},
      {"created -1", [](ArtifactMetadata& m) { m.createdUnixMilliseconds = -1; }, false},
      {"source 0", [](ArtifactMetadata& m) { m.source = 0; }, false},
      {"source 200", [](ArtifactMetadata& m) { m.source = 200; }, true},
      {"width 0", [](ArtifactMetadata& m) { m.pixelWidth = 0; }, false},
      {"height -1", [](ArtifactMetadata& m) { m.pixelHeight = -1; }, false},
      {"rect width 0", [](ArtifactMetadata& m) { m.sourceRect.width = 0; }, false},
      {"rect x inf", [](ArtifactMetadata& m) { m.sourceRect.x = inf; }, false},
      {"rect y nan", [](ArtifactMetadata& m) { m.sourceRect.y = nan; }, false},
      {"rect h inf", [](ArtifactMetadata& m) { m.sourceRect.height = inf; }, false},
      {"space 0", [](ArtifactMetadata& m) { m.sourceRect.coordinateSpace = 0; }, false},
      {"space 9", [](ArtifactMetadata& m) { m.sourceRect.coordinateSpace = 9; }, true},
      {"negative origin", [](ArtifactMetadata& m) { m.sourceRect.x = -5; }, true},
      {"ocr 2 empty", [](ArtifactMetadata& m) { m.ocrState = 2; }, false},
      {"ocr 2 text", [](ArtifactMetadata& m) { m.ocrState = 2; m.ocrTextUtf8 = "x"; }, true},
      {"ocr 1 empty", [](ArtifactMetadata& m) { m.ocrState = 1; }, true},
      {"stored empty path", [](ArtifactMetadata& m) { m.persistenceState = 2; }, false},
      {"stored path", [](ArtifactMetadata& m) { m.persistenceState = 2; m.persistedPathUtf8 = "/a"; }, true},
      {"persistence 1 empty", [](ArtifactMetadata& m) { m.persistenceState = 1; }, true},
      {"mode and flags unchecked", [](ArtifactMetadata& m) { m.captureMode = 99; m.flags = 0xFFFFFFFF; }, true},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so one case's change cannot leak into the next.
    ArtifactMetadata m = validRecord();
    c.change(m);
    // The second check also demands 100x50, because a record may be valid by itself and still not
    // describe the picture. "source 200" leaves the size alone, so both calls accept it; "width 0"
    // fails both.
    EXPECT_EQ(artifactMetadataIsValid(m), c.valid) << c.name;
    // The rebuild constructor applies exactly the same rules.
    EXPECT_EQ(VexmoraCaptureArtifact::initWithImage(image(100, 50), m) != nullptr,
              c.valid && m.pixelWidth == 100 && m.pixelHeight == 50)
        << c.name;
  }
}

TEST(CaptureArtifact, NewCaptureGetsFreshIdentifierTimeAndScreenSpace) {
  // A set drops duplicates, so a repeated identifier would show as a size below 50.
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    // The picture is 4x3 pixels but its source rectangle 2x1.5, two pixels to the point, so mixing
    // up the two sizes would fail the checks below.
    auto a = VexmoraCaptureArtifact::initWithImage(image(4, 3), kArtifactSourceScreenCapture, 0,
                                                   QRectF(10, 20, 2, 1.5), 0x3);
    ASSERT_TRUE(a);
    const ArtifactMetadata& m = a->captureMetadata();
    EXPECT_TRUE(isArtifactIdentifier(m.identifier)) << m.identifier;
    EXPECT_EQ(a->identifier().toStdString(), m.identifier);
    ids.insert(m.identifier);
    // The lower bound also guards the unit: a time in seconds would be about a thousand times too
    // small to pass.
    EXPECT_GT(m.createdUnixMilliseconds, 1600000000000);
    // The clock is read again after the artifact was made, and both may fall in the same
    // millisecond, so equal values pass.
    EXPECT_LE(m.createdUnixMilliseconds, currentUnixMilliseconds());
    EXPECT_EQ(m.pixelWidth, 4);
    EXPECT_EQ(m.pixelHeight, 3);
    EXPECT_EQ(m.sourceRect.coordinateSpace, kSourceRectScreenPoints);
    EXPECT_EQ(m.sourceRect.width, 2);
    EXPECT_EQ(m.flags, 0x3u);
    EXPECT_EQ(m.ocrState, 0);
    EXPECT_EQ(m.persistenceState, 0);
    EXPECT_FALSE(a->hasEditableDocument());
  }
  EXPECT_EQ(ids.size(), 50u);  // many in the same millisecond, all distinct
}

TEST(CaptureArtifact, ConstructorsRefuseBadInput) {
  const double inf = std::numeric_limits<double>::infinity();
  // Each of these five calls has one bad argument: in turn a null image, a zero width, a negative
  // height, an infinite origin and a source of 0.
  EXPECT_FALSE(VexmoraCaptureArtifact::initWithImage(QImage(), 1, 0, QRectF(0, 0, 1, 1), 0));
  EXPECT_FALSE(VexmoraCaptureArtifact::initWithImage(image(2, 2), 1, 0, QRectF(0, 0, 0, 1), 0));
  EXPECT_FALSE(VexmoraCaptureArtifact::initWithImage(image(2, 2), 1, 0, QRectF(0, 0, 1, -1), 0));
  EXPECT_FALSE(VexmoraCaptureArtifact::initWithImage(image(2, 2), 1, 0, QRectF(inf, 0, 1, 1), 0));
  EXPECT_FALSE(VexmoraCaptureArtifact::initWithImage(image(2, 2), 0, 0, QRectF(0, 0, 1, 1), 0));

  // Sizes come in as 64-bit unsigned values, but the limit is the largest signed 32-bit one:
  // 2147483647 passes and 2147483648, one more, is refused on either side. Zero is refused too.
  struct Dormant { uint64_t w, h; bool ok; } dormant[] = {
      {0, 10, false}, {10, 0, false}, {2147483648ull, 10, false}, {10, 2147483648ull, false},
      {2147483647ull, 1, true}, {1, 1, true}};
  for (const auto& d : dormant) {
    auto a = VexmoraCaptureArtifact::initDormantWithPixelWidth(d.w, d.h, 7, -1,
                                                               QRectF(0, 0, 5, 5), 0);
    EXPECT_EQ(a != nullptr, d.ok) << d.w << "x" << d.h;
    if (a) {
      // A dormant artifact knows its size but holds no pixels until restoreImage() supplies them.
      EXPECT_TRUE(a->image().isNull());
      EXPECT_EQ(uint64_t(a->captureMetadata().pixelWidth), d.w);
    }
  }
  EXPECT_FALSE(VexmoraCaptureArtifact::initDormantWithPixelWidth(5, 5, 7, -1, QRectF(0, 0, 0, 5), 0));

  ArtifactMetadata m = validRecord();
  // A height of 51 is valid in itself, so the refusal comes from the mismatch with the picture
  // alone.
  m.pixelHeight = 51;
  EXPECT_FALSE(VexmoraCaptureArtifact::initWithImage(image(100, 50), m));  // 100x50 vs 100x51
}

TEST(CaptureArtifact, RebuildKeepsEveryField) {
  ArtifactMetadata m = validRecord();
  // State 2 needs a path here, and ocrState 2 needs text below; without them the record would be
  // refused before any field could be compared.
  m.persistenceState = 2;
  m.persistedPathUtf8 = "/x/y.png";
  m.ocrState = 2;
  m.ocrTextUtf8 = "text";
  m.flags = 0x10;
  m.captureMode = 4;
  auto a = VexmoraCaptureArtifact::initWithImage(image(100, 50), m);
  ASSERT_TRUE(a);
  const ArtifactMetadata& r = a->captureMetadata();
  EXPECT_EQ(r.identifier, m.identifier);
  EXPECT_EQ(r.createdUnixMilliseconds, m.createdUnixMilliseconds);
  EXPECT_EQ(r.persistedPathUtf8, m.persistedPathUtf8);
  EXPECT_EQ(r.ocrTextUtf8, m.ocrTextUtf8);
  EXPECT_EQ(r.flags, m.flags);
  EXPECT_EQ(r.captureMode, 4);
  // A new capture is marked as screen points; a rebuild has to leave the record's own space alone.
  EXPECT_EQ(r.sourceRect.coordinateSpace, kSourceRectImagePixels);
}

TEST(CaptureArtifact, EditableDocument) {
  auto a = VexmoraCaptureArtifact::initWithImage(image(10, 10), 1, 0, QRectF(0, 0, 10, 10), 0);
  ASSERT_TRUE(a);
  // Modes 0 and 4 are taken while -1, 3, 5 and 6 are refused, so the accepted modes have a gap at
  // 3 and a plain range check would not do. Viewport sides of 0.5 and 0.99 fail and 1x1 passes:
  // each side must be at least 1.
  struct Case { int8_t mode; QSizeF viewport; bool ok; } cases[] = {
      {3, {10, 10}, false}, {5, {10, 10}, false}, {6, {10, 10}, false}, {-1, {10, 10}, false},
      {0, {0.5, 100}, false}, {0, {100, 0.99}, false}, {0, {1, 1}, true}, {4, {10, 10}, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(a->configureEditableSourceImage(image(5, 5), QByteArray("s"), c.viewport, c.mode, false),
              c.ok)
        << int(c.mode);
  }
  // A second artifact, because the accepted cases above have already given the first one a source
  // image and a state.
  auto b = VexmoraCaptureArtifact::initWithImage(image(10, 10), 1, 0, QRectF(0, 0, 10, 10), 0);
  EXPECT_FALSE(b->configureEditableSourceImage(QImage(), std::nullopt, QSizeF(10, 10), 0, false));
  EXPECT_FALSE(b->hasEditableDocumentState());
  // A source image without state: the state becomes empty data, which counts.
  ASSERT_TRUE(b->configureEditableSourceImage(image(6, 6), std::nullopt, QSizeF(8, 9), 2, true));
  EXPECT_TRUE(b->hasEditableDocument());
  EXPECT_TRUE(b->hasEditableDocumentState());
  ASSERT_TRUE(b->editableState());
  EXPECT_TRUE(b->editableState()->isEmpty());
  EXPECT_EQ(b->editableCaptureMode(), 2);
  EXPECT_TRUE(b->horizontalLongCapture());
  // State only: keeps the source image held from before; the copy is immutable.
  QByteArray state("abc");
  ASSERT_TRUE(b->configureEditableSourceImage(QImage(), state, QSizeF(8, 9), 0, false));
  // QByteArray shares its data until written to, so this write detaches the local array and leaves
  // the artifact's bytes as they were.
  state[0] = 'z';
  EXPECT_EQ(*b->editableState(), QByteArray("abc"));
  EXPECT_EQ(b->editableSourceImage().width(), 6);
}

TEST(CaptureArtifact, ReleaseAndRestorePixels) {
  auto a = VexmoraCaptureArtifact::initWithImage(image(10, 8), 1, 1, QRectF(0, 0, 10, 8), 0);
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->configureEditableSourceImage(image(3, 3), QByteArray("st"), QSizeF(5, 5), 1, false));
  // Copied by value, so the later comparison is with the identifier as it was before the release.
  const std::string id = a->captureMetadata().identifier;
  a->releaseImageResources();
  EXPECT_TRUE(a->image().isNull());
  EXPECT_TRUE(a->editableSourceImage().isNull());
  EXPECT_EQ(a->captureMetadata().identifier, id);
  EXPECT_EQ(*a->editableState(), QByteArray("st"));
  // The state survives the release but its source image does not, and state alone is no complete
  // editable document.
  EXPECT_FALSE(a->hasEditableDocument());
  EXPECT_TRUE(a->hasEditableDocumentState());

  EXPECT_FALSE(a->restoreImage(image(10, 9), image(3, 3)));  // wrong size
  EXPECT_FALSE(a->restoreImage(QImage(), image(3, 3)));
  EXPECT_FALSE(a->restoreImage(image(10, 8), QImage()));     // state needs a source
  // The last refused call had a usable main image, so a null image here shows that nothing is
  // stored until the source has passed as well.
  EXPECT_TRUE(a->image().isNull());
  EXPECT_TRUE(a->restoreImage(image(10, 8), image(3, 3)));
  EXPECT_FALSE(a->image().isNull());
  EXPECT_TRUE(a->hasEditableDocument());

  // With no editable state there is nothing that needs a source, so a null one is accepted.
  auto plain = VexmoraCaptureArtifact::initDormantWithPixelWidth(4, 4, 7, -1, QRectF(0, 0, 4, 4), 0);
  EXPECT_TRUE(plain->restoreImage(image(4, 4), QImage()));
}

}  // namespace

}  // namespace artifact_test
