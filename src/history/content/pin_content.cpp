#include "history/content/pin_content.h"

#include "history/content/text_classification.h"

#include <QVariantMap>

namespace vex::history {

namespace {

void setReason(PinContentRejectReason* reason, PinContentRejectReason value) {
  if (reason) *reason = value;
}

// RFC 3629 walk; the number of code points, or nothing for invalid UTF-8.
std::optional<qsizetype> countUtf8CodePoints(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  qsizetype count = 0;
  for (qsizetype i = 0; i < n;) {
    const unsigned char lead = p[i];
    int length = 0;
    if (lead <= 0x7F) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return std::nullopt;
    if (i + length > n) return std::nullopt;
    for (int k = 1; k < length; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return std::nullopt;
    }
    if (length >= 3) {
      const unsigned char second = p[i + 1];
      if (lead == 0xE0 && second < 0xA0) return std::nullopt;
      if (lead == 0xED && second > 0x9F) return std::nullopt;
      if (lead == 0xF0 && second < 0x90) return std::nullopt;
      if (lead == 0xF4 && second > 0x8F) return std::nullopt;
    }
    i += length;
    ++count;
  }
  return count;
}

}  // namespace

std::optional<QByteArray> losslessUtf8(const QString& text, bool refuseReplacementCharacter) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate()) {
      if (i + 1 >= n || !text.at(i + 1).isLowSurrogate()) return std::nullopt;
      ++i;
    } else if (c.isLowSurrogate()) {
      return std::nullopt;
    } else if (refuseReplacementCharacter && c.unicode() == 0xFFFD) {
      return std::nullopt;
    }
  }
  return text.toUtf8();
}

QVariantList colorRowDictionaries(double red, double green, double blue, double alpha) {
  QVariantList rows;
  for (const ColorValueRow& row : formatColorRows(PinColor{red, green, blue, alpha})) {
    QVariantMap map;
    map.insert(QStringLiteral("name"), QString::fromStdString(row.name));
    map.insert(QStringLiteral("value"), QString::fromStdString(row.value));
    rows.append(map);
  }
  return rows;
}

std::optional<VexmoraPinContentData> classifyPinText(const QString& text,
                                                     PinContentRejectReason* reason) {
  setReason(reason, kPinContentRejectNone);
  if (text.isEmpty()) return std::nullopt;
  if (text.contains(QChar(0))) {
    setReason(reason, kPinContentRejectNulCharacter);
    return std::nullopt;
  }
  auto utf8 = losslessUtf8(text, false);
  if (!utf8 || utf8->isEmpty()) return std::nullopt;
  if (utf8->size() > kPinContentMaximumBytes) {
    setReason(reason, kPinContentRejectTextTooLong);
    return std::nullopt;
  }
  auto codePoints = countUtf8CodePoints(*utf8);
  if (!codePoints) return std::nullopt;
  if (*codePoints > kPinTextMaximumCodePoints) {
    setReason(reason, kPinContentRejectTextTooLong);
    return std::nullopt;
  }

  VexmoraPinContentData content;
  content.sourceText = text;
  const std::string_view bytes(utf8->constData(), static_cast<size_t>(utf8->size()));
  if (auto color = parseColorText(bytes)) {
    content.kind = kPinContentColor;
    content.colorRows = colorRowDictionaries(color->red, color->green, color->blue, color->alpha);
    return content;
  }
  TextRenderChoice choice = detectTextRenderMode(bytes);
  content.kind = kPinContentText;
  content.textRenderMode = choice.mode;
  content.renderText = QString::fromUtf8(choice.renderText.data(),
                                         static_cast<qsizetype>(choice.renderText.size()));
  if (content.renderText.isEmpty()) return std::nullopt;
  return content;
}

std::optional<VexmoraPinContentData> makeFilePinContent(const QList<QUrl>& urls) {
  if (urls.isEmpty() || urls.size() > kPinFileListMaximumCount) return std::nullopt;
  VexmoraPinContentData content;
  content.kind = kPinContentFileList;
  qsizetype total = 0;
  for (const QUrl& url : urls) {
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty() || path.contains(QChar(0))) return std::nullopt;
    auto utf8 = losslessUtf8(path, true);
    if (!utf8 || utf8->isEmpty() || utf8->size() > kPinContentMaximumBytes) return std::nullopt;
    total += utf8->size();
    if (total > kPinContentMaximumBytes) return std::nullopt;
    content.fileURLs.append(QUrl::fromLocalFile(path));
  }
  return content;
}

}  // namespace vex::history
