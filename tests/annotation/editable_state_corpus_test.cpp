// The golden corpus of editable states: every item kind as this build's
// editor makes and writes it (schema 4), and states made by hand the way
// older builds wrote them (schemas 2 and 3) or the way a newer build might
// (keys and kinds this build does not know, keys of an unexpected type), and
// stickers whose pictures another writer stored (TIFF whose alpha is not
// marked premultiplied, compressed TIFF, PNG).
// Each one read, written and read again gives the same items, and the items
// go out as they came in; schema 2 only gets the upgrade's numbering and
// loses its caption links.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editable_state_round_trip.h"
#include "annotation/fake_annotation_host.h"
#include "platform/data/property_list.h"
#include "support/edit_session_test_access.h"

namespace editable_state_corpus_test {

using namespace vex::annotation;
namespace rt = vex::annotation::round_trip;

namespace {

QString corpusPath(const QString& name) {
  return qEnvironmentVariable("VEXMORA_SOURCE_DIR") + QStringLiteral("/tests/annotation/data/editable_state/") + name;
}

QByteArray readCorpus(const QString& name) {
  QFile file(corpusPath(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The state this build's editor writes after one item of every kind (and
// both mosaic modes, both caption owners, a watermark) was made with the
// editor's own gestures.
QByteArray stateMadeByTheEditor() {
  QTemporaryDir cache;
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  FakeHost host;
  host.selection = {0, 0, 400, 300};
  host.selectionImage = QImage(400, 300, QImage::Format_ARGB32_Premultiplied);
  host.selectionImage.fill(QColor(40, 120, 200));
  host.sticker = QImage(24, 16, QImage::Format_ARGB32_Premultiplied);
  host.sticker.fill(QColor(250, 200, 20, 200));
  AnnotationEditor editor(host);
  auto drag = [&](int tool, QPointF from, QPointF to) {
    editor.tools.activeTool = tool;
    editor.beginAnnotationAtPoint(from);
    editor.updateAnnotationAtPoint((from + to) / 2);
    editor.finishAnnotationAtPoint(to);
  };
  auto type = [&](const QString& text) {
    host.typed = text;
    editor.commitTextEditor();
  };
  drag(kToolArrow, {40, 40}, {120, 90});
  type(QStringLiteral("arrow caption"));
  editor.tools.activeTool = kToolLine;
  editor.beginOrAppendLineAtPoint({30, 200});
  editor.handleLineMouseDownAtPoint({90, 230});
  editor.handleLineMouseDownAtPoint({150, 180});
  editor.finishLineDrawing();
  drag(kToolBrush, {200, 40}, {260, 70});
  drag(kToolFrame, {180, 100}, {260, 160});
  drag(kToolEllipse, {270, 100}, {340, 160});
  drag(kToolSpotlightRect, {20, 240}, {80, 290});
  drag(kToolSpotlightEllipse, {90, 240}, {150, 290});
  editor.tools.mosaicPattern = 2;
  for (int mode : {0, 1, 2, 3}) {
    editor.tools.mosaicMode = mode;
    drag(kToolMosaic, {160.0 + 50 * mode, 240}, {190.0 + 50 * mode, 280});
  }
  editor.tools.activeTool = kToolText;
  editor.beginTextAnnotationAtPoint({300, 40});
  type(QStringLiteral("plain text 文字"));
  editor.tools.activeTool = kToolBadge;
  editor.addStepBadgeAtPoint({360, 220});
  type(QStringLiteral("badge caption"));
  editor.tools.activeTool = kToolSticker;
  editor.addStickerAtPoint({340, 270});
  vex::annotation::VexmoraWatermarkPreset preset;
  preset.identifier = QStringLiteral("preset-1");
  preset.text = QStringLiteral("Vexmora");
  preset.positions = 0x10;
  preset.opacity = 0.5;
  EditSessionTestAccess::watermark(editor).presets = {preset};
  EditSessionTestAccess::watermark(editor).enabled = true;
  EditableCapture capture;
  capture.selectedRect = host.selection;
  return editor.serializeEditableState(capture).value_or(QByteArray());
}

QList<QVariantMap> itemsOf(const QByteArray& state) {
  const auto root = vex::platform::readPropertyList(state);
  QList<QVariantMap> items;
  if (!root) return items;
  for (const QVariant& v : root->toMap().value(QStringLiteral("annotations")).toList()) items.append(v.toMap());
  return items;
}

// "key:type" of every key of an item, the shape a reader depends on.
std::string shapeOf(const QVariantMap& item) {
  std::string shape = itemKind(item).toStdString() + "/" + itemString(item, QStringLiteral("mode")).toStdString();
  for (auto it = item.begin(); it != item.end(); ++it) {
    const bool integer = vex::platform::plistIsInteger(it.value());
    shape += " " + it.key().toStdString() + ":" + (integer ? "integer" : it.value().typeName());
  }
  return shape;
}

}  // namespace

// When the writer changes on purpose, the golden file is written again with
// VEXMORA_WRITE_EDITABLE_STATE_CORPUS=1 and the change reviewed as a diff.
TEST(EditableStateCorpus, TheSchema4FileIsWhatTheEditorWritesForEveryKind) {
  const QByteArray made = stateMadeByTheEditor();
  ASSERT_FALSE(made.isEmpty());
  const QString golden = QStringLiteral("schema-4-every-kind.plist");
  if (qEnvironmentVariableIntValue("VEXMORA_WRITE_EDITABLE_STATE_CORPUS") == 1) {
    QFile out(corpusPath(golden));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(made);
  }
  std::multiset<std::string> madeShapes, goldenShapes;
  QSet<QString> kinds;
  for (const QVariantMap& item : itemsOf(made)) {
    madeShapes.insert(shapeOf(item));
    kinds.insert(itemKind(item));
  }
  for (const QVariantMap& item : itemsOf(readCorpus(golden))) goldenShapes.insert(shapeOf(item));
  EXPECT_EQ(madeShapes, goldenShapes);
  for (const QString k : {"arrow", "line", "brush", "frame", "ellipse", "spotlightRect", "spotlightEllipse", "mosaic",
                          "smartRemoval", "text", "badge", "sticker"}) {
    EXPECT_TRUE(kinds.contains(k)) << k.toStdString();
  }
}

TEST(EditableStateCorpus, ReadWriteReadKeepsEveryItem) {
  struct Case {
    const char* file;
    qint64 schema;
    int items;
  };
  const Case cases[] = {
      {"schema-4-every-kind.plist", 4, 16},
      {"schema-4-foreign-keys.plist", 4, 7},
      {"schema-4-stickers-of-other-writers.plist", 4, 3},
      {"schema-3-by-hand.plist", 3, 7},
      {"schema-2-upgraded.plist", 2, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QByteArray data = readCorpus(QString::fromLatin1(c.file));
    ASSERT_FALSE(data.isEmpty());
    const auto input = vex::platform::readPropertyList(data);
    ASSERT_TRUE(input);
    const QVariantMap inputRoot = input->toMap();
    ASSERT_EQ(integerValue(inputRoot.value(QStringLiteral("schema"))), c.schema);

    const rt::Pass pass = rt::readWriteRead(data);
    ASSERT_TRUE(pass.read);
    ASSERT_EQ(pass.items.size(), c.items);
    ASSERT_TRUE(pass.written);
    ASSERT_TRUE(pass.reread);
    EXPECT_EQ(integerValue(pass.writtenRoot.value(QStringLiteral("schema"))), 4);
    // Read, write, read: the same items.
    ASSERT_EQ(pass.rereadItems.size(), pass.items.size());
    for (qsizetype i = 0; i < pass.items.size(); ++i) {
      EXPECT_TRUE(pass.rereadItems[i] == pass.items[i]) << "item " << i;
    }
    // And they went out as they came in (schema 2: upgraded).
    const QVariantList expected = rt::expectedWrittenItems(inputRoot);
    const QVariantList written = pass.writtenRoot.value(QStringLiteral("annotations")).toList();
    ASSERT_EQ(written.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
      const auto changed = rt::firstChangedKey(expected[i].toMap(), written[i].toMap());
      EXPECT_FALSE(changed) << "item " << i << " key " << changed.value_or(QString()).toStdString();
    }
  }
}

TEST(EditableStateCorpus, TheSchema2UpgradeNumbersItemsAndUnlinksCaptions) {
  const rt::Pass pass = rt::readWriteRead(readCorpus(QStringLiteral("schema-2-upgraded.plist")));
  ASSERT_TRUE(pass.read);
  for (qsizetype i = 0; i < pass.items.size(); ++i) {
    EXPECT_EQ(itemIdentifier(pass.items[i]), quint64(i + 1));
    EXPECT_FALSE(stored(pass.items[i]).contains(QStringLiteral("captionOwnerId")));
  }
  // The caption of the arrow stays, as a plain text.
  EXPECT_EQ(itemString(pass.items[1], QStringLiteral("text")), QStringLiteral("old caption"));
}

}  // namespace editable_state_corpus_test
