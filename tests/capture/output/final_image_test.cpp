/*
 * Checks how a capture becomes its final image and the artifact that carries it. Each selection
 * test builds inputs over a four-colour snapshot, so the colour of a pixel tells which part of the
 * view it came from. captureCurrentSelectionImage gives the bare cut; createFinalImage adds shape,
 * annotations and device shell to it; createFinalArtifact wraps the result with metadata flags
 * and, given editable state, an editable document. Selections and annotations use points with y
 * up, while image rows run downwards, so many checks exist to catch a missing or doubled flip.
 * Long captures take their pixels from a document image instead of the snapshot.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "annotation/stored_item.h"
#include "annotation/render/shape_primitives.h"
#include "capture/output/capture_artifact_metadata.h"
#include "capture/output/device_shell.h"
#include "capture/output/final_image.h"
#include "platform/base/system_log.h"

namespace final_image_test {

using namespace vex::capture;
using vex::annotation::AnnotationItem;

namespace {

// A 100 × 100 point view shown at `scale` device pixels per point, its
// snapshot split into quadrants (rows top first): red top-left, green
// top-right, blue bottom-left, yellow bottom-right.
QImage quadrantSnapshot(int scale) {
  // At scale 2 the side is 200 and the colours meet at pixel 100, which is the middle of the view,
  // point 50.
  const int side = 100 * scale, half = side / 2;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.fillRect(0, 0, half, half, Qt::red);
  p.fillRect(half, 0, half, half, Qt::green);
  p.fillRect(0, half, half, half, Qt::blue);
  p.fillRect(half, half, half, half, Qt::yellow);
  return image;
}

FinalImageInputs inputsFor(CaptureMode mode, PlaneRect selection, int scale = 2) {
  // The view size and the snapshot must agree: 100 points times the scale is the side of the
  // snapshot in pixels. Tests start from this and change only the fields they are about.
  FinalImageInputs inputs;
  inputs.shape.currentMode = modeNumber(mode);
  inputs.shape.selectedRect = selection;
  inputs.shape.viewWidth = 100;
  inputs.shape.viewHeight = 100;
  inputs.shape.cornerRadii = initialCornerRadiiForMode(modeNumber(mode), 4);
  inputs.desktopSnapshot = quadrantSnapshot(scale);
  inputs.snapshotScale = scale;
  return inputs;
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
// An antialiased edge pixel is neither opaque nor clear, so checks using these two helpers should
// sample away from edges or allow for the partial pixels.
bool opaque(QColor c) { return c.alpha() == 255; }
bool clear(QColor c) { return c.alpha() == 0; }

AnnotationItem magentaBrush(std::vector<QPointF> points, double width) {
  // Points are in view coordinates with y up, and the width is in points. The colour is packed as
  // alpha, red, green, blue, so 0xFFFF00FF is opaque magenta.
  return vex::annotation::storedItem(QVariantMap{{"tool", "brush"}, {"points", vex::annotation::pointList(points)}, {"strokeWidth", width},
          {"color", QVariant::fromValue<quint64>(0xFFFF00FFu)}});
}

}  // namespace

TEST(FinalImageSelection, CutFollowsTheYUpSelectionAtOutputScale) {
  struct Case {
    PlaneRect selection;
    QColor colour;
  };
  // y up: a selection near y = 0 lies at the bottom of the snapshot.
  for (const Case& c : {Case{{10, 10, 30, 30}, Qt::blue}, Case{{60, 60, 30, 30}, Qt::green},
                        Case{{10, 60, 30, 30}, Qt::red}, Case{{60, 10, 30, 30}, Qt::yellow}}) {
    // For {10, 10, 30, 30} the top edge is y = 40, so the cut starts at row (100 - 40) x 2 = 120
    // and ends at 180, wholly in the blue quadrant. Treating y as downwards would give red.
    const QImage cut = captureCurrentSelectionImage(inputsFor(CaptureMode::Rect, c.selection));
    ASSERT_EQ(cut.size(), QSize(60, 60));
    EXPECT_EQ(at(cut, 5, 5), c.colour) << c.selection.x << "," << c.selection.y;
    EXPECT_EQ(at(cut, 55, 55), c.colour);
  }
  // Straddling the middle: the top rows of the cut come from the upper half.
  const QImage middle = captureCurrentSelectionImage(inputsFor(CaptureMode::Rect, {10, 40, 20, 20}, 1));
  ASSERT_EQ(middle.size(), QSize(20, 20));
  // The selection covers y 40 to 60, which is snapshot rows 40 to 60 at scale 1. The colours
  // change at row 50, so rows 0 to 9 of the cut are red and 10 to 19 blue.
  EXPECT_EQ(at(middle, 3, 2), QColor(Qt::red));
  EXPECT_EQ(at(middle, 3, 17), QColor(Qt::blue));
  // Below 2 × 2 points nothing is cut.
  EXPECT_TRUE(captureCurrentSelectionImage(inputsFor(CaptureMode::Rect, {10, 10, 1.5, 30})).isNull());
}

TEST(FinalImageSelection, PlainRectangleIsTheSelectionItselfWithRegionFlag) {
  FinalImageInputs inputs = inputsFor(CaptureMode::Rect, {10, 10, 30, 30});
  const QImage cut = captureCurrentSelectionImage(inputs);
  const QImage finished = createFinalImage(inputs);
  // With no corner radius, annotation or shell there is nothing to compose, and the final image
  // must equal the cut in every pixel.
  EXPECT_EQ(finished, cut);

  FinalArtifactInputs artifactInputs;
  artifactInputs.windowOrigin = QPointF(1000, 200);
  artifactInputs.editableState = QByteArray("state");
  const auto artifact = createFinalArtifact(inputs, artifactInputs);
  ASSERT_TRUE(artifact);
  EXPECT_EQ(artifact->captureMetadata().flags, kArtifactFlagRegionCapture);
  EXPECT_EQ(artifact->image(), cut);
  EXPECT_EQ(artifact->editableSourceImage(), cut);
  EXPECT_TRUE(artifact->hasEditableDocument());
  // The viewport is in points, 30 x 30, although the image itself has 60 x 60 pixels.
  EXPECT_EQ(artifact->editorViewportSize(), QSizeF(30, 30));
  EXPECT_EQ(artifact->captureMetadata().source, 1);
  EXPECT_EQ(artifact->captureMetadata().captureMode, 0);
}

TEST(FinalImageShape, CornerRadiusMasksTheCornersAtOutputScale) {
  FinalImageInputs inputs = inputsFor(CaptureMode::Rect, {10, 10, 30, 30});
  inputs.shape.cornerRadii = {6, 0, 0, 0};
  const QImage finished = createFinalImage(inputs);
  ASSERT_EQ(finished.size(), QSize(60, 60));
  // Composing with a mask yields this format, whereas the snapshot uses ARGB32, so code that reads
  // raw bytes can't assume one layout for both.
  EXPECT_EQ(finished.format(), QImage::Format_RGBA8888_Premultiplied);
  int clearCorners = 0;
  for (QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 59), QPoint(59, 59)}) {
    if (clear(at(finished, corner.x(), corner.y()))) ++clearCorners;
  }
  // Counting the clear corners shows that a single radius rounds a single corner, without fixing
  // which corner the first entry belongs to.
  EXPECT_EQ(clearCorners, 1);  // one rounded corner, twelve pixels of radius
  EXPECT_TRUE(opaque(at(finished, 30, 30)));
  EXPECT_EQ(at(finished, 30, 30), QColor(Qt::blue));

  FinalArtifactInputs artifactInputs;
  artifactInputs.editableState = QByteArray("s");
  const auto artifact = createFinalArtifact(inputs, artifactInputs);
  ASSERT_TRUE(artifact);
  // The shape flag is added to the region flag and does not replace it.
  EXPECT_EQ(artifact->captureMetadata().flags, kArtifactFlagRegionCapture | kArtifactFlagShapedSelection);
}

TEST(FinalImageShape, AsymmetricFreehandPathIsFlippedExactlyOnce) {
  // The stored path is in the view's top-left coordinates: the upper-right
  // triangle of the whole 100 × 100 view.
  FinalImageInputs inputs = inputsFor(CaptureMode::Irregular, {0, 0, 100, 100});
  inputs.shape.irregularMode = static_cast<int64_t>(IrregularMode::Freehand);
  VectorPath path;
  path.moveTo({0, 0});
  path.lineTo({100, 0});
  path.lineTo({100, 100});
  path.closeSubpath();
  inputs.shape.irregularPath = path;
  inputs.shape.irregularPathClosed = true;
  const QImage finished = createFinalImage(inputs);
  ASSERT_EQ(finished.size(), QSize(200, 200));
  // The triangle holds the points where x is greater than y, measured from the top left. Pixel
  // (150, 30) is point (75, 15), inside; (150, 190) is (75, 95), outside. Flipped once more, the
  // shape would hold x + y above 100 and take in that second point.
  EXPECT_EQ(at(finished, 150, 30), QColor(Qt::green));  // inside: upper right
  EXPECT_EQ(at(finished, 190, 120), QColor(Qt::yellow));
  EXPECT_TRUE(clear(at(finished, 150, 190)));  // a second flip would keep the lower right
  EXPECT_TRUE(clear(at(finished, 10, 190)));
  EXPECT_TRUE(clear(at(finished, 30, 150)));
}

TEST(FinalImageShape, OpenOrDegenerateFreehandPathGivesNoImage) {
  FinalImageInputs inputs = inputsFor(CaptureMode::Irregular, {0, 0, 100, 100});
  inputs.shape.irregularMode = static_cast<int64_t>(IrregularMode::Freehand);
  VectorPath open;
  open.moveTo({0, 0});
  open.lineTo({100, 0});
  open.lineTo({100, 100});
  inputs.shape.irregularPath = open;
  EXPECT_TRUE(createFinalImage(inputs).isNull());
  // When no final image can be made there is no artifact either, so callers must test the result
  // before using it.
  EXPECT_FALSE(createFinalArtifact(inputs, {}));

  VectorPath line;
  // These three points lie on one line, so the path encloses no area even though its subpath is
  // closed.
  line.moveTo({0, 0});
  line.lineTo({50, 50});
  line.lineTo({100, 100});
  line.closeSubpath();
  inputs.shape.irregularPath = line;
  EXPECT_TRUE(createFinalImage(inputs).isNull());
  // Freehand mode with no stored path at all also gives a null image, not the plain rectangle.
  inputs.shape.irregularPath.reset();
  EXPECT_TRUE(createFinalImage(inputs).isNull());
}

TEST(FinalImageShape, FixedTriangleKeepsItsPointUp) {
  // Three sides start straight below the centre: the apex points down in the
  // y-up view, so the bottom rows of the image are the narrow end.
  FinalImageInputs inputs = inputsFor(CaptureMode::Fixed, {0, 0, 100, 100}, 1);
  inputs.shape.fixedPolygonSides = 3;
  // A fixed polygon has one radius per corner, so the list set up for a rectangle is replaced by
  // three entries.
  inputs.shape.cornerRadii = {0, 0, 0};
  const QImage finished = createFinalImage(inputs);
  ASSERT_EQ(finished.size(), QSize(100, 100));
  const auto opaqueRun = [&](int row) {
    int n = 0;
    // Only fully opaque pixels count, which leaves the soft edge pixels out of the width.
    for (int x = 0; x < finished.width(); ++x) n += opaque(at(finished, x, row)) ? 1 : 0;
    return n;
  };
  // Row 90 is close to the apex and row 30 is well above it, so the run of opaque pixels must be
  // longer at row 30. An upside-down mask would reverse the two.
  EXPECT_GT(opaqueRun(30), opaqueRun(90));
}

TEST(FinalImageAnnotations, DrawnAtOutputScaleWithYUp) {
  // Selection x 20..100, whole height; a brush at view y = 80 (near the top).
  FinalImageInputs inputs = inputsFor(CaptureMode::Rect, {20, 0, 80, 100});
  inputs.annotations.items = {magentaBrush({{30, 80}, {90, 80}}, 4)};
  const QImage finished = createFinalImage(inputs);
  ASSERT_EQ(finished.size(), QSize(160, 200));
  // (30 − 20) × 2 = 20 to 140 across, row (100 − 80) × 2 = 40.
  // Column 40 is view x 40, in the snapshot's left half.
  EXPECT_EQ(at(finished, 40, 40), QColor(Qt::magenta));
  EXPECT_EQ(at(finished, 40, 50), QColor(Qt::red));     // four points wide: rows 36 to 44
  // View y = 80 read as a row without the flip would be 80 x 2 = 160.
  EXPECT_EQ(at(finished, 40, 160), QColor(Qt::blue));   // a flipped brush would lie here
  // Column 150 is view x = 95. The stroke ends at 90, or 92 if a cap of half its width is added,
  // so the snapshot's green must show here.
  EXPECT_EQ(at(finished, 150, 40), QColor(Qt::green));  // past the brush's end
  EXPECT_EQ(at(finished, 10, 40), QColor(Qt::red));

  FinalArtifactInputs artifactInputs;
  artifactInputs.editableState = QByteArray("s");
  const auto artifact = createFinalArtifact(inputs, artifactInputs);
  ASSERT_TRUE(artifact);
  // Drawing on the capture sets the annotation flag only; the selection is still a plain
  // rectangle, so the shape flag stays off.
  EXPECT_EQ(artifact->captureMetadata().flags, kArtifactFlagRegionCapture | kArtifactFlagHasAnnotations);
  // The editable document keeps the unannotated pixels.
  EXPECT_EQ(at(artifact->editableSourceImage(), 40, 40), QColor(Qt::red));
}

TEST(FinalImageShell, DeviceShellIsAppliedThroughTheSeamOnlyForShellStyles) {
  int calls = 0;
  const DeviceShellRenderer padded = [&](const QImage& image, int64_t style) {
    ++calls;
    QImage framed(image.width() + 14, image.height() + 4, QImage::Format_RGBA8888_Premultiplied);
    framed.fill(style == 3 ? Qt::black : Qt::white);
    return framed;
  };
  FinalImageInputs inputs = inputsFor(CaptureMode::Rect, {10, 10, 30, 30});
  inputs.deviceShell = padded;
  for (int64_t style : {0LL, 18LL, -1LL}) {
    inputs.shellStyle = style;
    EXPECT_EQ(createFinalImage(inputs).size(), QSize(60, 60)) << style;
  }
  // Styles outside the framed range must be turned away before the renderer is reached, not merely
  // have its result dropped.
  EXPECT_EQ(calls, 0);
  inputs.shellStyle = 3;
  EXPECT_EQ(createFinalImage(inputs).size(), QSize(74, 64));
  inputs.shape.cornerRadii = {4, 4, 4, 4};  // the composed path is framed too
  EXPECT_EQ(createFinalImage(inputs).size(), QSize(74, 64));
  EXPECT_EQ(calls, 2);
  // The renderer would make a 14 x 4 image even from an empty one, so a null result shows that
  // null input stays null.
  EXPECT_TRUE(applyDeviceShell(QImage(), 3, padded).isNull());
  const QImage small(4, 4, QImage::Format_RGBA8888_Premultiplied);
  // A renderer that returns a null image must not lose the capture: the unframed image comes back
  // instead.
  EXPECT_EQ(applyDeviceShell(small, 3, [](const QImage&, int64_t) { return QImage(); }).size(), QSize(4, 4));
}

TEST(FinalImageShell, StandardShellFramesTheImageWhenNoRendererIsGiven) {
  FinalImageInputs inputs = inputsFor(CaptureMode::Rect, {10, 10, 30, 30});
  inputs.shellStyle = 1;
  const QImage framed = createFinalImage(inputs);
  ASSERT_FALSE(framed.isNull());
  EXPECT_GT(framed.width(), 60);
  EXPECT_GT(framed.height(), 60);
  // The cut ignores shellStyle, so framing it directly gives the size that createFinalImage must
  // reach by itself.
  EXPECT_EQ(framed.size(), applyDeviceShell(captureCurrentSelectionImage(inputs), 1).size());
}

TEST(FinalArtifact, WhiteboardIsStoredAsRectangleAndAutomationIsFlagged) {
  FinalImageInputs inputs = inputsFor(CaptureMode::Whiteboard, {10, 10, 30, 30});
  inputs.whiteboard = vex::annotation::WhiteboardViewport{};
  FinalArtifactInputs artifactInputs;
  artifactInputs.automationOutput = 1;
  artifactInputs.editableState = QByteArray("s");
  const auto artifact = createFinalArtifact(inputs, artifactInputs);
  ASSERT_TRUE(artifact);
  // Whiteboard has no number of its own in the metadata and is stored as 0, the value a rectangle
  // capture gets.
  EXPECT_EQ(artifact->captureMetadata().captureMode, 0);
  EXPECT_EQ(artifact->captureMetadata().flags, kArtifactFlagRegionCapture | kArtifactFlagAutomationOutput);
}

TEST(FinalArtifact, MissingEditableStateStillDeliversTheCapture) {
  FinalImageInputs inputs = inputsFor(CaptureMode::Rect, {10, 10, 30, 30});
  const auto artifact = createFinalArtifact(inputs, FinalArtifactInputs{});
  ASSERT_TRUE(artifact);
  // Without editable state the artifact still holds the finished image but offers no document to
  // edit.
  EXPECT_FALSE(artifact->hasEditableDocument());
  EXPECT_FALSE(artifact->hasEditableDocumentState());
  EXPECT_FALSE(artifact->image().isNull());
}

TEST(FinalArtifact, HorizontalLongEditingIsSourceKindTwoWithTheDocumentImage) {
  FinalImageInputs inputs = inputsFor(CaptureMode::Long, {0, 0, 50, 50});
  LongEditingInputs longEditing;
  longEditing.image = QImage(300, 100, QImage::Format_ARGB32_Premultiplied);
  longEditing.image.fill(Qt::green);
  longEditing.pixelsPerPoint = 2;
  // Document size and image must agree: 150 x 50 points at 2 pixels per point is 300 x 100 pixels.
  longEditing.documentSize = QSizeF(150, 50);
  longEditing.horizontal = true;
  inputs.longEditing = longEditing;
  inputs.annotations.items = {magentaBrush({{5, 45}, {20, 45}}, 2)};
  FinalArtifactInputs artifactInputs;
  artifactInputs.editableState = QByteArray("s");
  const auto artifact = createFinalArtifact(inputs, artifactInputs);
  ASSERT_TRUE(artifact);
  EXPECT_EQ(artifact->captureMetadata().source, 2);
  EXPECT_EQ(artifact->captureMetadata().captureMode, 2);
  // A long capture carries its own flag in place of the region flag, alongside the annotation
  // flag.
  EXPECT_EQ(artifact->captureMetadata().flags, kArtifactFlagHorizontalLongCapture | kArtifactFlagHasAnnotations);
  // The result is the whole document, not the 50 x 50 part that the selection covers.
  ASSERT_EQ(artifact->image().size(), QSize(300, 100));
  EXPECT_EQ(at(artifact->image(), 20, 10), QColor(Qt::magenta));  // y 45 of 50 points is row 10
  EXPECT_EQ(at(artifact->image(), 20, 90), QColor(Qt::green));
  EXPECT_TRUE(artifact->horizontalLongCapture());
}

TEST(FinalImageLongEditing, ViewRectCopiesTheDocumentPartUnderIt) {
  LongEditingInputs longEditing;
  longEditing.image = QImage(100, 400, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&longEditing.image);
  p.fillRect(0, 0, 100, 200, Qt::red);     // the document's top half
  p.fillRect(0, 200, 100, 200, Qt::blue);  // its bottom half
  // Ending the painter finishes the drawing and releases the image before it is read.
  p.end();
  longEditing.pixelsPerPoint = 2;
  longEditing.documentSize = QSizeF(50, 200);
  // Scrolled 150 points up the document: the view shows its top 50 points.
  longEditing.scrollOffset = QPointF(0, 150);
  // The offset counts points up from the document's bottom. At 150 the view covers y 150 to 200,
  // which is pixel rows 0 to 100, all red; at 0 it covers rows 300 to 400, all blue.
  const QImage top = copyLongEditingImageForViewRect(longEditing, {0, 0, 50, 50}, {0, 0, 50, 50});
  ASSERT_EQ(top.size(), QSize(100, 100));
  EXPECT_EQ(at(top, 50, 50), QColor(Qt::red));
  longEditing.scrollOffset = QPointF(0, 0);
  const QImage bottom = copyLongEditingImageForViewRect(longEditing, {0, 0, 50, 50}, {0, 0, 50, 50});
  EXPECT_EQ(at(bottom, 50, 50), QColor(Qt::blue));
  // Without a positive scale, points can't be turned into pixels, so the copy gives a null image.
  longEditing.pixelsPerPoint = 0;
  EXPECT_TRUE(copyLongEditingImageForViewRect(longEditing, {0, 0, 50, 50}, {0, 0, 50, 50}).isNull());
}

TEST(FinalArtifact, TimedCaptureModeCannotHoldAnEditableDocument) {
  FinalImageInputs inputs = inputsFor(CaptureMode::Delay, {10, 10, 30, 30});
  FinalArtifactInputs artifactInputs;
  artifactInputs.editableState = QByteArray("s");
  // Here editable state is given but the mode can't hold it, and no artifact is made at all. That
  // differs from missing state, where the capture is still delivered.
  EXPECT_FALSE(createFinalArtifact(inputs, artifactInputs));
}

TEST(FinalImageAnnotations, FailedSmartRemovalIsLoggedAndShownWhileTheOutputIsStillMade) {
  // Each case must fail for its own reason. In the second, the 76 point box grows to 84 inside a
  // 90 point selection, leaving 3 points of surroundings on each side, so only its size can stop
  // it.
  struct Case {
    const char* what;
    int scale;
    PlaneRect selection;
    QPointF removalStart, removalEnd;
    QString message;
  } const cases[] = {
      // Grown by 4 points the box covers the whole selection: nothing around it to fill from.
      {"whole selection", 1, {10, 10, 30, 30}, {12, 12}, {38, 38}, QStringLiteral("智能擦除失败：缺少有效周边像素")},
      // 672 x 672 pixels at 8 pixels per point: above the largest hole.
      {"too large a hole", 8, {5, 5, 90, 90}, {12, 12}, {88, 88}, QStringLiteral("智能擦除失败：遮罩区域过大")},
  };
  for (const Case& c : cases) {
    FinalImageInputs inputs = inputsFor(CaptureMode::Rect, c.selection, c.scale);
    inputs.annotations.items = QList<vex::annotation::AnnotationItem>{vex::annotation::storedItem(QVariantMap{{"tool", "smartRemoval"}, {"mode", "rect"},
                                 {"points", vex::annotation::pointList({c.removalStart, c.removalEnd})}})};
    QStringList shown, logged;
    inputs.showDrawingMessage = [&shown](const QString& message) { shown.append(message); };
    // The view passed to the sink need not end in a zero byte, so its size is used, and the text
    // is copied because the view may not outlive the call.
    vex::platform::setLogSink([&logged](std::string_view line) { logged.append(QString::fromUtf8(line.data(), qsizetype(line.size()))); });
    // The cut holds no annotations, which makes it the untouched reference for the comparison
    // below.
    const QImage cut = captureCurrentSelectionImage(inputs);
    const QImage finished = createFinalImage(inputs);
    // The sink refers to the local list, so it is removed before that list goes out of scope. It
    // must also come before the ASSERT lines, which leave the test at once when they fail.
    vex::platform::setLogSink({});
    ASSERT_FALSE(finished.isNull()) << c.what;
    ASSERT_EQ(finished.size(), cut.size()) << c.what;
    int changed = 0;
    for (int y = 0; y < cut.height(); ++y)
      for (int x = 0; x < cut.width(); ++x) changed += finished.pixelColor(x, y) != cut.pixelColor(x, y);
    EXPECT_EQ(changed, 0) << c.what << ": the pixels stay as they were";
    // One render must report the failure exactly once to the user, with the specific cause.
    EXPECT_EQ(shown, QStringList{c.message}) << c.what;
    // The log line is the same for both causes; only the shown message tells them apart.
    EXPECT_EQ(logged, QStringList{QStringLiteral("[Vexmora] 智能擦除计算失败，保留原图")}) << c.what;
  }
}

}  // namespace final_image_test
