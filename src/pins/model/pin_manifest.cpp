/*
 * Converts pin records to a binary property list and back, names and sorts the files kept beside
 * it, and works out where restored pins show. Nothing here touches the disk: names, bytes, sizes
 * and monitor frames come in as arguments. Writing nests one dictionary per pin in the manifest's
 * root; reading checks only the outer shape and hands back raw lists, whose group entries go
 * through pinGroupsFromVariants and then normalizedPinGroups. Without a manifest, pins are rebuilt
 * from file names and laid out in rows by RecoveredPinShelf, which carries its position from one
 * call to the next. The name builders and the patterns that recognise those names must change
 * together.
 */
#include "pins/model/pin_manifest.h"

#include "platform/data/property_list.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <map>

namespace vex::pins {

namespace {

const QString& defaultGroupName() {
  static const QString name = QString::fromUtf8(kDefaultPinGroupName);
  return name;
}

// Reads a flag stored as a number: a missing key, or a value plistNumber finds no number in,
// counts as false.
bool boolValue(const QVariant& v) {
  const auto n = platform::plistNumber(v);
  return n && *n != 0;
}

}  // namespace

bool isBarePinFileName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

QString pinFileBaseName(const QString& identifier, quint64 revision) {
  return QStringLiteral("%1.%2").arg(identifier).arg(revision == 0 ? 1 : revision);
}

// Identifiers are exactly 32 lowercase hex digits. The finished manifest.plist matches neither
// pattern, only its temporaries do, so the clean-up cannot pick the manifest itself.
bool isStoreOwnedPinFileName(const QString& name) {
  static const QRegularExpression owned(QStringLiteral("^[0-9a-f]{32}\\.[0-9]+\\.(png|source\\.png|edit)$"));
  static const QRegularExpression temporary(
      QStringLiteral("^\\.([0-9a-f]{32}\\.[0-9]+\\.(png|source\\.png|edit)|manifest\\.plist)\\.[0-9a-f]{8}\\.tmp$"));
  return owned.match(name).hasMatch() || temporary.match(name).hasMatch();
}

// The number is padded to eight lowercase hex digits because the temporary pattern in
// isStoreOwnedPinFileName asks for exactly eight: manifest.plist with 0xab gives
// ".manifest.plist.000000ab.tmp".
QString pinTemporaryFileName(const QString& finalName, quint32 random) {
  return QStringLiteral(".%1.%2.tmp").arg(finalName).arg(random, 8, 16, QLatin1Char('0'));
}

// Comparing with trimmed() catches white space only at the ends, so line breaks inside a name need
// their own checks.
bool isValidPinGroupName(const QString& name) {
  return name.size() >= 1 && name.size() <= 8 && name == name.trimmed() && !name.contains(QLatin1Char('\n')) &&
         !name.contains(QLatin1Char('\r'));
}

// Among other groups the first record of a name wins and later duplicates are dropped, while for
// the default group each further record overwrites lockSizes. The result is never empty, even for
// empty input.
std::vector<PinGroupRecord> normalizedPinGroups(const std::vector<PinGroupRecord>& groups) {
  PinGroupRecord defaultRecord{defaultGroupName(), false};
  std::vector<PinGroupRecord> others;
  QSet<QString> seen{defaultGroupName()};
  for (const PinGroupRecord& r : groups) {
    if (!isValidPinGroupName(r.name)) continue;
    if (r.name == defaultGroupName()) {
      defaultRecord.lockSizes = r.lockSizes;
      continue;
    }
    if (seen.contains(r.name)) continue;
    // Goes on instead of stopping at the limit, because a later record may still name the default
    // group and set its lockSizes.
    if (others.size() >= 31) continue;
    seen.insert(r.name);
    others.push_back({r.name, r.lockSizes});
  }
  std::vector<PinGroupRecord> out{defaultRecord};
  out.insert(out.end(), others.begin(), others.end());
  return out;
}

// Keeps one record per dictionary, duplicates and invalid names included; normalizedPinGroups does
// the filtering.
std::vector<PinGroupRecord> pinGroupsFromVariants(const QVariantList& entries) {
  std::vector<PinGroupRecord> out;
  for (const QVariant& entry : entries) {
    if (entry.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap map = entry.toMap();
    const QVariant name = map.value(QStringLiteral("name"));
    // A name that is no text is skipped by the normalisation: give it an invalid one.
    out.push_back({name.typeId() == QMetaType::QString ? name.toString() : QString(),
                   boolValue(map.value(QStringLiteral("lockSizes")))});
  }
  return out;
}

QVariantMap pinRecordDictionary(const PinRecord& r) {
  QVariantMap d;
  d.insert(QStringLiteral("image"), r.image);
  d.insert(QStringLiteral("group"), r.group.isEmpty() ? defaultGroupName() : r.group);
  d.insert(QStringLiteral("revision"), qint64(r.revision == 0 ? 1 : r.revision));
  d.insert(QStringLiteral("x"), r.frame.x());
  d.insert(QStringLiteral("y"), r.frame.y());
  d.insert(QStringLiteral("width"), r.frame.width());
  d.insert(QStringLiteral("height"), r.frame.height());
  d.insert(QStringLiteral("rotation"), r.rotation);
  d.insert(QStringLiteral("mirrored"), r.mirrored);
  d.insert(QStringLiteral("alpha"), r.alpha);
  d.insert(QStringLiteral("cornerRadius"), r.cornerRadius);
  if (!r.composition.isEmpty()) d.insert(QStringLiteral("composition"), r.composition);
  if (!r.content.isEmpty()) d.insert(QStringLiteral("content"), r.content);
  // The editing keys are written all together or not at all, so a record never names a source
  // without its state.
  if (r.hasEditableDocument()) {
    d.insert(QStringLiteral("editableSource"), r.editableSource);
    d.insert(QStringLiteral("editableState"), r.editableState);
    d.insert(QStringLiteral("editorWidth"), r.editorWidth);
    d.insert(QStringLiteral("editorHeight"), r.editorHeight);
    d.insert(QStringLiteral("editableCaptureMode"), r.editableCaptureMode);
    d.insert(QStringLiteral("horizontalLongCapture"), r.horizontalLongCapture);
  }
  return d;
}

// Writes the groups in the order given and without normalising them; only an empty current group
// is replaced by the default.
QVariantMap pinManifestDictionary(const PinManifest& m) {
  QVariantList groups, pins;
  for (const PinGroupRecord& g : m.groups) {
    groups.append(QVariantMap{{QStringLiteral("name"), g.name}, {QStringLiteral("lockSizes"), g.lockSizes}});
  }
  for (const PinRecord& p : m.pins) pins.append(pinRecordDictionary(p));
  QVariantMap root;
  // parsePinManifest accepts only this value, stored as an integer. Changing it here alone would
  // make each newly written manifest read back as OtherSchema.
  root.insert(QStringLiteral("schema"), qint64(1));
  root.insert(QStringLiteral("groups"), groups);
  root.insert(QStringLiteral("currentGroup"), m.currentGroup.isEmpty() ? defaultGroupName() : m.currentGroup);
  root.insert(QStringLiteral("compositions"), m.compositions);
  root.insert(QStringLiteral("pins"), pins);
  return root;
}

std::optional<QByteArray> encodePinManifest(const PinManifest& manifest, QString* error) {
  return platform::writeBinaryPropertyList(pinManifestDictionary(manifest), error);
}

// Only an unreadable root or a wrong schema fails the parse. A groups, currentGroup or
// compositions value that is missing or of the wrong type stays unset, which the caller can tell
// from an empty one; pins has no such distinction and becomes an empty list.
std::optional<ParsedPinManifest> parsePinManifest(const QByteArray& bytes, PinManifestProblem* problem) {
  if (problem) *problem = PinManifestProblem::None;
  const auto root = platform::readPropertyList(bytes);
  if (!root || root->typeId() != QMetaType::QVariantMap) {
    if (problem) *problem = PinManifestProblem::Unreadable;
    return std::nullopt;
  }
  const QVariantMap map = root->toMap();
  const QVariant schema = map.value(QStringLiteral("schema"));
  // The type is checked before the value because toLongLong also converts text, so the string "1"
  // would otherwise pass as schema 1.
  if (!platform::plistIsInteger(schema) || schema.toLongLong() != 1) {
    if (problem) *problem = PinManifestProblem::OtherSchema;
    return std::nullopt;
  }
  ParsedPinManifest out;
  const QVariant groups = map.value(QStringLiteral("groups"));
  if (groups.typeId() == QMetaType::QVariantList) out.groups = groups.toList();
  const QVariant current = map.value(QStringLiteral("currentGroup"));
  if (current.typeId() == QMetaType::QString) out.currentGroup = current.toString();
  const QVariant compositions = map.value(QStringLiteral("compositions"));
  if (compositions.typeId() == QMetaType::QVariantList) out.compositions = compositions.toList();
  const QVariant pins = map.value(QStringLiteral("pins"));
  if (pins.typeId() == QMetaType::QVariantList) out.pins = pins.toList();
  return out;
}

QString unreadablePinManifestName(const QString& utcStamp, int attempt) {
  QString name = QString::fromLatin1(kPinManifestFileName) + QStringLiteral(".unreadable-") + utcStamp;
  if (attempt > 0) name += QLatin1Char('-') + QString::number(attempt);
  return name;
}

// Picks the highest revision by number, not by text, so 10 beats 9. The image pattern allows only
// digits between the identifier and ".png", which keeps ".source.png" files from being taken for
// pin images. The std::map gives the order by identifier.
std::vector<PinFileSet> pinFileSetsInFolder(const QStringList& names) {
  static const QRegularExpression image(QStringLiteral("^([0-9a-f]{32})\\.([0-9]{1,19})\\.png$"));
  const QSet<QString> present(names.begin(), names.end());
  std::map<QString, PinFileSet> newest;
  for (const QString& name : names) {
    const auto match = image.match(name);
    if (!match.hasMatch()) continue;
    bool ok = false;
    // Nineteen digits at most always fit in 64 unsigned bits; revision 0 is refused because
    // pinFileBaseName would turn it into 1 and look up another revision's companions.
    const quint64 revision = match.captured(2).toULongLong(&ok);
    if (!ok || revision == 0) continue;
    const QString identifier = match.captured(1);
    auto found = newest.find(identifier);
    if (found != newest.end() && found->second.revision >= revision) continue;
    PinFileSet set{identifier, revision, name, {}, {}};
    const QString base = pinFileBaseName(identifier, revision);
    const QString source = base + QStringLiteral(".source.png"), state = base + QStringLiteral(".edit");
    // Half a pair is ignored, and an older revision's pair is not used in its place, since it
    // belongs to a different image.
    if (present.contains(source) && present.contains(state)) {
      set.editableSource = source;
      set.editableState = state;
    }
    newest[identifier] = set;
  }
  std::vector<PinFileSet> out;
  for (auto& [identifier, set] : newest) out.push_back(set);
  return out;
}

double finitePinValue(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// For a 300 x 200 picture each side needs 20 pt of content, so a frame side of at least 40. A
// picture 8 pt wide needs only 28, and one of unknown width 22. The stored position is not looked
// at.
bool pinRecordSizeUsable(const PinRect& stored, const PinSize& contentSize) {
  if (!std::isfinite(stored.width) || !std::isfinite(stored.height)) return false;
  // A pin is zoomed down to 20 pt a side at the least; a smaller picture
  // shows at its own size, and nothing is made below 2 pt.
  auto smallest = [](double natural) {
    return std::min(kPinMinimumContentSide, std::max(std::isfinite(natural) ? natural : 0.0, 2.0));
  };
  return stored.width - 2 * kPinWindowMargin >= smallest(contentSize.width) &&
         stored.height - 2 * kPinWindowMargin >= smallest(contentSize.height);
}

// The optional leading dot lets a pin file's temporary yield the same identifier as the file
// itself.
QString pinFileIdentifier(const QString& name) {
  static const QRegularExpression identifier(QStringLiteral("^\\.?([0-9a-f]{32})\\."));
  const auto match = identifier.match(name);
  return match.hasMatch() ? match.captured(1) : QString();
}

bool pinFileMayBeDeleted(const QString& name, const QSet<QString>& referenced, const QSet<QString>& claimedIdentifiers) {
  if (!isStoreOwnedPinFileName(name) || referenced.contains(name)) return false;
  // What an interrupted write left: never a whole file of anybody's.
  if (name.startsWith(QLatin1Char('.')) && name.endsWith(QStringLiteral(".tmp"))) return true;
  // Finished files need a claimed identifier. Temporaries are settled above, as a manifest
  // temporary has no identifier and would never pass this test.
  return claimedIdentifiers.contains(pinFileIdentifier(name));
}

// The added ending breaks the patterns of isStoreOwnedPinFileName, which is what keeps the file
// from deletion.
QString pinFileKeptAsideName(const QString& name, int attempt) {
  QString aside = name + QStringLiteral(".unreadable");
  if (attempt > 0) aside += QLatin1Char('-') + QString::number(attempt);
  return aside;
}

namespace {

// Sides stay at least 1 pt on a tiny monitor, so the fitting that divides by content sizes never
// gets a zero or negative room.
PinRect insetVisible(const PinRect& visible) {
  return {visible.x + kPinScreenInset, visible.y + kPinScreenInset, std::max(visible.width - 2 * kPinScreenInset, 1.0),
          std::max(visible.height - 2 * kPinScreenInset, 1.0)};
}

// The content size shrunk (never enlarged) so that its frame fits the
// monitor inside the inset, keeping its shape.
PinSize fittedContentSize(PinSize content, const PinRect& visible) {
  const PinRect room = insetVisible(visible);
  const double roomW = std::max(room.width - 2 * kPinWindowMargin, 1.0);
  const double roomH = std::max(room.height - 2 * kPinWindowMargin, 1.0);
  // The negated comparison also catches NaN, which fails every ordering test.
  if (!(content.width >= 1) || !std::isfinite(content.width)) content.width = 1;
  if (!(content.height >= 1) || !std::isfinite(content.height)) content.height = 1;
  // One factor for both sides keeps the shape. On a 1440 x 900 visible frame the room for content
  // is 1388 x 848, so content of 2776 x 848 gets 0.5 and becomes 1388 x 424.
  const double fit = std::min({roomW / content.width, roomH / content.height, 1.0});
  return {std::max(content.width * fit, 1.0), std::max(content.height * fit, 1.0)};
}

double overlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }

}  // namespace

// x_, rowTop_ and rowBottom_ read room_, so room_ must stay declared before them in the class.
RecoveredPinShelf::RecoveredPinShelf(const PinRect& visibleFrame)
    : visible_(visibleFrame), room_(insetVisible(visibleFrame)), x_(room_.x), rowTop_(room_.maxY()), rowBottom_(room_.maxY()) {}

// On a 1440 x 900 visible frame at the origin, content of 600 x 400 makes 620 x 420 windows: the
// first at (16, 464), the second at (652, 464). The third would end at 1908, past 1424, so it
// starts a row at (16, 28).
PinRect RecoveredPinShelf::place(const PinSize& contentSize) {
  constexpr double kGap = 16;
  const PinSize content = fittedContentSize(contentSize, visible_);
  const double width = content.width + 2 * kPinWindowMargin, height = content.height + 2 * kPinWindowMargin;
  // The first window of a row never wraps; one wider than the room would otherwise move down a row
  // and be no better off.
  if (x_ > room_.x && x_ + width > room_.maxX()) {  // the row is full: the next one below it
    x_ = room_.x;
    rowTop_ = rowBottom_ - kGap;
  }
  // Starting over lets later windows cover earlier ones, which is preferred to placing them below
  // the monitor.
  if (rowTop_ - height < room_.y) {  // the monitor is full: start over at the top
    x_ = room_.x;
    rowTop_ = rowBottom_ = room_.maxY();
  }
  // y grows upwards: the frame hangs from the row's top.
  const PinRect frame = clampFrameToVisibleFrame({x_, rowTop_ - height, width, height}, visible_);
  x_ = frame.maxX() + kGap;
  // Keeps the lowest edge so far, so the next row clears the tallest window of this one: heights
  // 100 and 300 under a top of 884 end at 584, and the next row hangs from 568.
  rowBottom_ = std::min(rowBottom_, frame.y);
  return frame;
}

namespace {

// The n-th pin put in a monitor's middle, moved as the n-th clipboard pin is.
PinRect fannedOut(PinRect frame, int* centredSoFar) {
  if (!centredSoFar) return frame;
  // Holding the index within 0 to 15 limits the shift to 72 pt each way. The sixth pin, index 5,
  // moves 24 right and 24 down.
  const int index = std::clamp(*centredSoFar, 0, 15);
  ++*centredSoFar;
  frame.x += (index % 4) * 24;
  frame.y -= (index / 4) * 24;
  return frame;
}

}  // namespace

// Repairs an unusable size first, then picks a monitor, shrinks, and only then centres, since
// centring needs the final size. Each pin of one restore should get the same counter, which is
// raised only for pins moved to a middle.
PinRect restoredPinFrame(const PinRect& storedFrame, const PinSize& contentSize,
                         const std::vector<PinRect>& visibleFrames, int* centredSoFar) {
  PinRect stored = storedFrame;
  // Needs a finite corner to build on; without one the frame goes to the non-finite branch below,
  // which uses the picture's size anyway.
  const bool replaced = std::isfinite(stored.x) && std::isfinite(stored.y) && !pinRecordSizeUsable(stored, contentSize);
  if (replaced) {
    // A size no pin has: the picture's own, from the corner the record names.
    const double width = std::isfinite(contentSize.width) && contentSize.width >= 1 ? contentSize.width : 1;
    const double height = std::isfinite(contentSize.height) && contentSize.height >= 1 ? contentSize.height : 1;
    stored = {stored.x, stored.y, width + 2 * kPinWindowMargin, height + 2 * kPinWindowMargin};
  }
  // With no monitor to measure against, the frame is returned unplaced and may still hold values
  // that are not finite.
  if (visibleFrames.empty()) return stored;
  // The far edges are tested too, because two finite numbers can add up to infinity, as 1e308 +
  // 1e308 does, and would spoil the overlap sums.
  const bool finite = std::isfinite(stored.x) && std::isfinite(stored.y) && std::isfinite(stored.width) &&
                      std::isfinite(stored.height) && std::isfinite(stored.x + stored.width) &&
                      std::isfinite(stored.y + stored.height);
  if (!finite) {
    // A fresh shelf serves only to get the fitted window size; its corner position is overwritten
    // below.
    RecoveredPinShelf shelf(visibleFrames.front());
    PinRect frame = shelf.place(contentSize);
    // The middle of the monitor, not its corner, where the pins of a damaged manifest line up.
    frame.x = visibleFrames.front().midX() - frame.width / 2;
    frame.y = visibleFrames.front().midY() - frame.height / 2;
    return clampFrameToVisibleFrame(fannedOut(frame, centredSoFar), visibleFrames.front());
  }
  // The monitor the frame lies on most; "on" a monitor means a piece of at
  // least 40 x 40 pt (or the whole frame, when smaller) shows there.
  const PinRect* target = nullptr;
  double best = 0;
  for (const PinRect& visible : visibleFrames) {
    const double w = overlap(stored.x, stored.maxX(), visible.x, visible.maxX());
    const double h = overlap(stored.y, stored.maxY(), visible.y, visible.maxY());
    if (w < std::min(stored.width, 40.0) || h < std::min(stored.height, 40.0)) continue;
    // The strict comparison leaves a tie with the earlier monitor, so the primary one wins when it
    // is among them.
    if (w * h > best) {
      best = w * h;
      target = &visible;
    }
  }
  const bool onAMonitor = target != nullptr;
  if (!target) target = &visibleFrames.front();
  const PinRect room = insetVisible(*target);
  PinRect frame = stored;
  const bool tooLarge = frame.width > room.width || frame.height > room.height;
  if (tooLarge) {
    // The margin comes off before scaling and goes back on after, because it has a fixed width and
    // only the content shrinks.
    const PinSize stand{std::max(frame.width - 2 * kPinWindowMargin, 1.0), std::max(frame.height - 2 * kPinWindowMargin, 1.0)};
    // Shrinks the stored content (its shape as the user left it), the picture's own when that is lost.
    const PinSize fitted = fittedContentSize(std::isfinite(stand.width * stand.height) ? stand : contentSize, *target);
    frame = {frame.midX() - fitted.width / 2 - kPinWindowMargin, frame.midY() - fitted.height / 2 - kPinWindowMargin,
             fitted.width + 2 * kPinWindowMargin, fitted.height + 2 * kPinWindowMargin};
  }
  if (!onAMonitor) {
    frame.x = target->midX() - frame.width / 2;
    frame.y = target->midY() - frame.height / 2;
    frame = fannedOut(frame, centredSoFar);
  }
  // A frame that kept its own size on a monitor is left alone here, since clamping would pull back
  // a pin the user let hang over an edge. For the others this comes after the fan offset, so the
  // offset cannot push them out.
  if (!onAMonitor || tooLarge || replaced) frame = clampFrameToVisibleFrame(frame, *target);
  return frame;
}

}  // namespace vex::pins
