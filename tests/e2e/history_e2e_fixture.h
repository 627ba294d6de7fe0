#pragma once
// What the history end-to-end tests share: the complete entries on disk, how
// often the program said something, and a restart.

#include "e2e/vexmora_e2e.h"
#include "platform/data/property_list.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <string>

namespace vex::test {

class HistoryE2eTest : public VexmoraE2eTest {
 protected:
  // The complete entries on disk: a PNG and a meta file under a valid stem.
  QStringList historyEntryStems() const {
    static const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}$"));
    const QDir folder(historyFolder());
    QStringList stems;
    for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
      const QString candidate = name.chopped(4);
      if (stem.match(candidate).hasMatch() && folder.exists(candidate + QStringLiteral(".meta"))) stems << candidate;
    }
    return stems;
  }
  // How often the program has written `text` to its log since the test began.
  int occurrences(const std::string& text) {
    const std::string output = residentOutput();
    int count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size())) ++count;
    return count;
  }
  // Quits the program as a logout does (it must exit 0) and starts it again.
  void restart() {
    ASSERT_NO_FATAL_FAILURE(stopResident());
    ASSERT_NO_FATAL_FAILURE(startResident());
  }
  QString pinFolder() const {
    return environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/PinGroups");
  }
  // The identifiers of the pins whose record is in the manifest and whose
  // image file is on disk.
  QSet<QString> pinsOnDisk() const {
    QFile file(pinFolder() + QStringLiteral("/manifest.plist"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const auto root = platform::readPropertyList(file.readAll());
    QSet<QString> identifiers;
    if (!root) return identifiers;
    for (const QVariant& pin : root->toMap().value(QStringLiteral("pins")).toList()) {
      const QString image = pin.toMap().value(QStringLiteral("image")).toString();
      if (QFile::exists(pinFolder() + QLatin1Char('/') + image)) identifiers.insert(image.section(QLatin1Char('.'), 0, 0));
    }
    return identifiers;
  }
};

}  // namespace vex::test
