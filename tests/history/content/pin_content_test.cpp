/*
 * Checks how pinned text and file lists are classified, limited and stored as property lists.
 * Content made by classifyPinText() or makeFilePinContent() goes through encodePinContent() and
 * back through decodePinContent(), and the fields are compared. The decoder's rules are tested
 * with dictionaries built by hand and serialised by plist(), so that stored values the encoder
 * would not write can be tried as well. Throughout, two outcomes are kept apart: some bad values
 * make the whole content unreadable, while others only drop an optional part, such as the text
 * layout, the file sizes or the render mode.
 */
#include "history/content/pin_content.h"

#include "platform/data/property_list.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <memory>
#include <vector>

namespace pin_content_test {

using namespace vex::history;

namespace {

// A failed write is reported but does not end the test, since gtest's ASSERT macros cannot be used
// in a function that returns a value. The caller then gets empty bytes, which the decoder refuses.
QByteArray plist(const QVariantMap& root) {
  auto data = vex::platform::writeBinaryPropertyList(root);
  EXPECT_TRUE(data);
  return data.value_or(QByteArray());
}

TEST(ClassifyPinText, LimitsAndKinds) {
  // Starts as an unrelated reason, so the check for None below proves that a success overwrites
  // what the caller passed in.
  PinContentRejectReason reason = kPinContentRejectTooManyFiles;
  // 4000 characters outside the BMP: 16000 UTF-8 bytes, 8000 UTF-16 units.
  QString astral;
  for (int i = 0; i < 4000; ++i) astral += QString::fromUcs4(U"\U0001F600", 1);
  auto ok = classifyPinText(astral, &reason);
  ASSERT_TRUE(ok);
  EXPECT_EQ(reason, kPinContentRejectNone);
  EXPECT_EQ(ok->kind, kPinContentText);
  // The limit counts code points, not QString units: 4000 emoji fit although size() is 8000, and a
  // single plain letter more is refused.
  EXPECT_FALSE(classifyPinText(astral + "x", &reason));
  EXPECT_EQ(reason, kPinContentRejectTextTooLong);
  // Over 1 MiB of UTF-8 is too long before code points are counted.
  EXPECT_FALSE(classifyPinText(QString(1048577, 'a'), &reason));
  EXPECT_EQ(reason, kPinContentRejectTextTooLong);

  // Set to a real reason first, to show that empty text and a lone surrogate are refused with the
  // reason cleared to None, so a caller cannot rely on the reason alone to detect a refusal.
  reason = kPinContentRejectTextTooLong;
  EXPECT_FALSE(classifyPinText(QString(), &reason));
  EXPECT_EQ(reason, kPinContentRejectNone);
  QString unpaired = QStringLiteral("ab");
  unpaired.append(QChar(0xD800));
  EXPECT_FALSE(classifyPinText(unpaired, &reason));
  EXPECT_EQ(reason, kPinContentRejectNone);
  // A NUL could be neither stored nor recorded: refused with its own reason.
  for (const QString& withNul : {QStringLiteral("ab") + QChar(0) + QStringLiteral("c"), QString(QChar(0)),
                                 QStringLiteral("#fff") + QChar(0)}) {
    // Reset on each round, or the reason left by the previous string would satisfy the check. The
    // "#fff" string shows that a NUL is refused even after a valid colour.
    reason = kPinContentRejectNone;
    EXPECT_FALSE(classifyPinText(withNul, &reason));
    EXPECT_EQ(reason, kPinContentRejectNulCharacter);
  }

  // Text of blanks alone is accepted and kept as it is, unlike empty text.
  auto spaces = classifyPinText(QStringLiteral("   "));
  ASSERT_TRUE(spaces);
  EXPECT_EQ(spaces->kind, kPinContentText);
  EXPECT_EQ(spaces->textRenderMode, 0);
  EXPECT_EQ(spaces->renderText, QStringLiteral("   "));

  // Spaces around a colour do not stop it being recognised, yet sourceText keeps them. A colour is
  // shown through its rows, so renderText stays empty.
  for (const char* colourText : {"#fff", " rgb(255, 0, 0) "}) {
    auto colour = classifyPinText(QString::fromUtf8(colourText));
    ASSERT_TRUE(colour) << colourText;
    EXPECT_EQ(colour->kind, kPinContentColor);
    EXPECT_EQ(colour->sourceText, QString::fromUtf8(colourText));
    ASSERT_EQ(colour->colorRows.size(), 9);
    EXPECT_EQ(colour->colorRows[0].toMap().value("name").toString(), "HEX");
    EXPECT_TRUE(colour->renderText.isEmpty());
  }
  auto math = classifyPinText(QStringLiteral("$$\\frac{a}{b}$$"));
  ASSERT_TRUE(math);
  EXPECT_EQ(math->textRenderMode, 3);
  // The dollar signs only select the mode; the text to render is what stands between them.
  EXPECT_EQ(math->renderText, QStringLiteral("\\frac{a}{b}"));
}

TEST(MakeFilePinContent, Limits) {
  QList<QUrl> urls;
  for (int i = 0; i < 256; ++i) urls.append(QUrl::fromLocalFile(QString("/tmp/f%1").arg(i)));
  auto content = makeFilePinContent(urls);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->kind, kPinContentFileList);
  EXPECT_EQ(content->fileURLs.size(), 256);
  // Sizes are not looked up here; the caller fills them in afterwards, as the round trip test
  // does.
  EXPECT_TRUE(content->fileSizes.isEmpty());
  urls.append(QUrl::fromLocalFile("/tmp/one-more"));
  EXPECT_FALSE(makeFilePinContent(urls));
  EXPECT_FALSE(makeFilePinContent({}));
  EXPECT_FALSE(makeFilePinContent({QUrl("https://example.org/a")}));
  // The slash and 1048576 letters make 1048577 bytes, one over 1 MiB, so a single path can break
  // the limit too.
  EXPECT_FALSE(makeFilePinContent({QUrl::fromLocalFile("/" + QString(1048576, 'a'))}));
  // Two paths of half a MiB each: the running total passes the limit.
  const QString half = "/" + QString(524287, 'b');
  // Each path is 524288 bytes with its slash, so two make exactly 1048576, which is still allowed.
  // The extra "c" makes 1048577, which is refused.
  EXPECT_TRUE(makeFilePinContent({QUrl::fromLocalFile(half), QUrl::fromLocalFile(half)}));
  EXPECT_FALSE(makeFilePinContent({QUrl::fromLocalFile(half), QUrl::fromLocalFile(half + "c")}));
  // A path with a NUL (from "%00" in a copied URL) is refused, not cut short.
  EXPECT_FALSE(makeFilePinContent({QUrl(QStringLiteral("file:///tmp/a%00b"))}));
  // A path that went through a lossy decoding is refused, not stored.
  EXPECT_FALSE(makeFilePinContent({QUrl::fromLocalFile(QString("/tmp/a") + QChar(0xFFFD))}));
}

TEST(PinContentFile, RoundTrips) {
  for (const char* text : {"#fff", "hello **world**", "$x^2$", "int main() {\n  return 0;\n}"}) {
    auto content = classifyPinText(QString::fromUtf8(text));
    ASSERT_TRUE(content);
    auto data = encodePinContent(&*content);
    ASSERT_TRUE(data) << text;
    auto back = decodePinContent(*data);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->kind, content->kind);
    EXPECT_EQ(back->sourceText, content->sourceText);
    EXPECT_EQ(back->textRenderMode, content->textRenderMode);
    EXPECT_EQ(back->renderText, content->renderText);
    EXPECT_EQ(back->colorRows, content->colorRows);
  }
  // A space and a "#" have a special meaning in URLs, so this path shows that they survive storing
  // as part of the file name.
  auto files = makeFilePinContent({QUrl::fromLocalFile("/a b/c#d"), QUrl::fromLocalFile("/e")});
  ASSERT_TRUE(files);
  // The second size does not fit in 32 bits, and the negative one must come back unchanged rather
  // than be dropped.
  files->fileSizes = {-1, 12345678901};
  auto back = decodePinContent(*encodePinContent(&*files));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fileURLs, files->fileURLs);
  EXPECT_EQ(back->fileSizes, files->fileSizes);
  // Sizes are written only with one entry per file.
  files->fileSizes = {5};
  // This searches the raw bytes, where an ASCII key appears as it is. One size for two files is no
  // error: the key is left out and the list reads back empty.
  EXPECT_FALSE(encodePinContent(&*files)->contains("sizes"));
  EXPECT_TRUE(decodePinContent(*encodePinContent(&*files))->fileSizes.isEmpty());
}

// A text card keeps its laid-out text, so a pin restored from the file can
// still select and copy; a layout that could not serve selection is left out
// (the content itself still reads), and files without one read as before.
TEST(PinContentFile, TextLayoutTravelsWithTheText) {
  auto content = classifyPinText(QStringLiteral("hello **world**"));
  ASSERT_TRUE(content);
  auto layout = std::make_shared<VexmoraPinTextLayout>();
  layout->text = QStringLiteral("hello world");
  // Glyph data is made of 40-byte records, so 80 bytes are two of them.
  layout->glyphData = QByteArray(80, '\x07');
  layout->sourceSize = QSizeF(640.5, 120.25);
  // The content shares this object rather than copying it, so the changes made to layout in the
  // loop below reach the content as well.
  content->textLayout = layout;
  auto back = decodePinContent(*encodePinContent(&*content));
  ASSERT_TRUE(back && back->textLayout);
  EXPECT_EQ(back->textLayout->text, layout->text);
  EXPECT_EQ(back->textLayout->glyphData, layout->glyphData);
  EXPECT_EQ(back->textLayout->sourceSize, layout->sourceSize);

  // Each row spoils one property of a layout that would otherwise be stored. The text and the
  // record count both stop at 4000, and the glyph data must be a whole number of records.
  const struct {
    const char* name;
    QString text;
    QByteArray glyphs;
    QSizeF size;
  } unusable[] = {
      {"empty text", QString(), QByteArray(40, 'a'), QSizeF(1, 1)},
      {"4001 units", QString(4001, QLatin1Char('x')), QByteArray(40, 'a'), QSizeF(1, 1)},
      {"no records", QStringLiteral("x"), QByteArray(), QSizeF(1, 1)},
      {"part of a record", QStringLiteral("x"), QByteArray(41, 'a'), QSizeF(1, 1)},
      {"4001 records", QStringLiteral("x"), QByteArray(4001 * 40, 'a'), QSizeF(1, 1)},
      {"no page size yet", QStringLiteral("x"), QByteArray(40, 'a'), QSizeF(0, 0)},
  };
  for (const auto& c : unusable) {
    layout->text = c.text;
    layout->glyphData = c.glyphs;
    layout->sourceSize = c.size;
    auto data = encodePinContent(&*content);
    ASSERT_TRUE(data) << c.name;
    EXPECT_FALSE(data->contains("layoutGlyphs")) << c.name;
    auto read = decodePinContent(*data);
    ASSERT_TRUE(read) << c.name;
    EXPECT_FALSE(read->textLayout) << c.name;
  }

  // Stored keys are checked on reading too: a bad layout drops only the layout.
  QVariantMap root{{"schema", 1}, {"kind", 2}, {"sourceText", "plain words"}, {"layoutText", "plain words"},
                   {"layoutGlyphs", QByteArray(120, 'a')}, {"layoutWidth", 300.0}, {"layoutHeight", 40.0}};
  auto good = decodePinContent(plist(root));
  ASSERT_TRUE(good && good->textLayout);
  EXPECT_EQ(good->textLayout->glyphData.size(), 120);
  // Each pair replaces one key of the good dictionary. The values are not converted: a height
  // stored as the string "40" costs the layout just as a negative width or a partial record does.
  for (const auto& [key, value] : std::vector<std::pair<QString, QVariant>>{
           {"layoutGlyphs", QByteArray(39, 'a')}, {"layoutGlyphs", QString("a")}, {"layoutWidth", -1.0},
           {"layoutHeight", QString("40")}, {"layoutText", 5}}) {
    QVariantMap bad = root;
    bad.insert(key, value);
    auto read = decodePinContent(plist(bad));
    ASSERT_TRUE(read) << key.toStdString();
    EXPECT_EQ(read->sourceText, QStringLiteral("plain words"));
    EXPECT_FALSE(read->textLayout) << key.toStdString();
  }
  // The other layout keys stay in place, so this shows that they are ignored without the text.
  root.remove("layoutText");
  auto old = decodePinContent(plist(root));
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->textLayout);
  // A colour never carries one.
  auto colour = classifyPinText(QStringLiteral("#fff"));
  // The layout is one that was just accepted for text, so only the kind can be the reason it is
  // left out. Encoding still succeeds.
  colour->textLayout = good->textLayout;
  EXPECT_FALSE(encodePinContent(&*colour)->contains("layoutText"));
}

TEST(PinContentFile, EncoderRefuses) {
  VexmoraPinContentData image;
  EXPECT_FALSE(encodePinContent(&image));
  EXPECT_FALSE(encodePinContent(nullptr));
  VexmoraPinContentData mislabelled;
  // The kind must agree with what the source text classifies as. The decoder applies the same
  // rule, so this pair would be unreadable if it were written.
  mislabelled.kind = kPinContentText;
  mislabelled.sourceText = "#fff";  // classifies as a colour now
  EXPECT_FALSE(encodePinContent(&mislabelled));
  VexmoraPinContentData unknown;
  unknown.kind = 4;
  unknown.sourceText = "x";
  EXPECT_FALSE(encodePinContent(&unknown));
}

TEST(PinContentFile, DecoderRules) {
  // An invalid QVariant leaves the key out altogether, which is how the "no mode" row differs from
  // a mode of the wrong type.
  auto text = [](QVariant renderMode) {
    QVariantMap m{{"schema", 1}, {"kind", 2}, {"sourceText", "plain words"}};
    if (renderMode.isValid()) m.insert("renderMode", renderMode);
    return m;
  };
  // Numbers are read as integers: a schema of 1.5 or true counts as 1, and a mode of 1.9 as 1, but
  // strings are not converted. An unusable mode falls back to 0, the mode plain text gets, while
  // an unusable schema or kind refuses the content. The mode column is compared only in rows that
  // decode.
  struct Case {
    const char* name;
    QVariantMap root;
    bool decodes;
    int mode;
  } cases[] = {
      {"mode 1 kept on Markdown text", text(qint64(1)), true, 1},
      {"mode 7 ignored", text(qint64(7)), true, 0},
      {"mode string ignored", text(QString("1")), true, 0},
      {"mode real 1.9 reads 1", text(1.9), true, 1},
      {"no mode", text(QVariant()), true, 0},
      {"schema 2", QVariantMap{{"schema", 2}, {"kind", 2}, {"sourceText", "x"}}, false, 0},
      {"schema real 1.5", QVariantMap{{"schema", 1.5}, {"kind", 2}, {"sourceText", "x"}}, true, 0},
      {"schema bool", QVariantMap{{"schema", true}, {"kind", 2}, {"sourceText", "x"}}, true, 0},
      {"schema string", QVariantMap{{"schema", "1"}, {"kind", 2}, {"sourceText", "x"}}, false, 0},
      {"no kind", QVariantMap{{"schema", 1}, {"sourceText", "x"}}, false, 0},
      {"kind 0", QVariantMap{{"schema", 1}, {"kind", 0}, {"sourceText", "x"}}, false, 0},
      {"kind 4", QVariantMap{{"schema", 1}, {"kind", 4}, {"sourceText", "x"}}, false, 0},
      {"kind 1 text not a colour", QVariantMap{{"schema", 1}, {"kind", 1}, {"sourceText", "x"}}, false, 0},
      {"kind 2 text is a colour", QVariantMap{{"schema", 1}, {"kind", 2}, {"sourceText", "#fff"}}, false, 0},
      {"text as data", QVariantMap{{"schema", 1}, {"kind", 2}, {"sourceText", QByteArray("x")}}, false, 0},
      {"extra keys", QVariantMap{{"schema", 1}, {"kind", 2}, {"sourceText", "x"}, {"zz", 3}}, true, 0},
  };
  for (const auto& c : cases) {
    auto content = decodePinContent(plist(c.root));
    ASSERT_EQ(content.has_value(), c.decodes) << c.name;
    if (content) {
      EXPECT_EQ(content->textRenderMode, c.mode) << c.name;
    }
  }
  auto files = [](QVariantList paths, QVariant sizes) {
    QVariantMap m{{"schema", 1}, {"kind", 3}, {"paths", paths}};
    if (sizes.isValid()) m.insert("sizes", sizes);
    return m;
  };
  // A sizes value that is no array, or has the wrong length, is dropped and the files still read.
  // In an array of the right length, an entry below -2 or of the wrong type refuses everything, as
  // does any bad path. The last column is the number of sizes after reading.
  struct FileCase {
    const char* name;
    QVariantMap root;
    bool decodes;
    qsizetype sizes;
  } fileCases[] = {
      {"plain", files({"/a", "/b"}, QVariant()), true, 0},
      {"sizes", files({"/a", "/b"}, QVariantList{-2, 7}), true, 2},
      {"sizes wrong length", files({"/a", "/b"}, QVariantList{1}), true, 0},
      {"sizes not array", files({"/a"}, QString("1")), true, 0},
      {"size -3", files({"/a", "/b"}, QVariantList{-3, 7}), false, 0},
      {"size string", files({"/a", "/b"}, QVariantList{"7", 7}), false, 0},
      {"empty path", files({"/a", ""}, QVariant()), false, 0},
      {"path not string", files({"/a", 5}, QVariant()), false, 0},
      {"no paths", QVariantMap{{"schema", 1}, {"kind", 3}}, false, 0},
      {"empty paths", files({}, QVariant()), false, 0},
  };
  for (const auto& c : fileCases) {
    auto content = decodePinContent(plist(c.root));
    ASSERT_EQ(content.has_value(), c.decodes) << c.name;
    if (content) {
      EXPECT_EQ(content->fileSizes.size(), c.sizes) << c.name;
    }
  }
  EXPECT_FALSE(decodePinContent(QByteArray()));
  EXPECT_FALSE(decodePinContent(QByteArray("not a plist")));
  EXPECT_FALSE(decodePinContent(plist({})));  // empty dictionary
  // A valid property list is not enough: the root must be a dictionary.
  auto array = vex::platform::writeBinaryPropertyList(QVariantList{1, 2});
  EXPECT_FALSE(decodePinContent(*array));
  // XML is read too; more than 1 MiB is refused before parsing.
  auto xml = vex::platform::writeXmlPropertyList(text(qint64(0)));
  EXPECT_TRUE(decodePinContent(*xml));
  QByteArray padded = *xml;
  // Pads the document to exactly 1048577 bytes, one over the limit. Blanks after the end of an XML
  // document are allowed, so the refusal comes from the length and not from the syntax.
  padded.append(QByteArray(1048577 - padded.size(), ' '));
  EXPECT_FALSE(decodePinContent(padded));
}

}  // namespace

}  // namespace pin_content_test
