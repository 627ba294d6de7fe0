/*
 * Sends values through the binary writer and back through readPropertyList, which takes XML as
 * well, and compares them by type, value and millisecond. Broken bytes and values that cannot be
 * stored have to give an empty optional and an error text, not a crash. Most tests share
 * roundTrip; those about damaged files also build input byte by byte with binaryPlist or alter
 * bytes that the writer produced.
 */
#include "platform/data/property_list.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPointF>
#include <QSize>
#include <QTimeZone>

#include <limits>

namespace property_list_test {

using vex::platform::plistNumber;
using vex::platform::readPropertyList;
using vex::platform::writeBinaryPropertyList;
using vex::platform::writeXmlPropertyList;

namespace {

// The fatal ASSERT macros need a void function, so a failed write is recorded with EXPECT and ends
// in an invalid QVariant. The caller's own comparison then fails too, and no empty optional is
// dereferenced.
QVariant roundTrip(const QVariant& value) {
  auto bytes = writeBinaryPropertyList(value);
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) return {};
  EXPECT_TRUE(bytes->startsWith("bplist00"));
  QString error;
  auto back = readPropertyList(*bytes, &error);
  EXPECT_TRUE(back.has_value()) << error.toStdString();
  return back.value_or(QVariant());
}

// A binary property list of the given objects (object 0 on top), with
// one-byte offsets and references.
QByteArray binaryPlist(const QList<QByteArray>& objects) {
  // The order is fixed by the format: the eight-byte header, the objects, the offset table, then a
  // 32-byte trailer.
  QByteArray bytes("bplist00");
  QByteArray offsets;
  for (const QByteArray& object : objects) {
    // The offset is taken before the object is appended, so it points at the object's first byte.
    // It has to fit in one byte, which limits these lists to fewer than 256 bytes ahead of the
    // table.
    offsets.append(char(bytes.size()));
    bytes.append(object);
  }
  // Saved before the offsets go in, because the trailer needs the table's start, not its end.
  // Objects of 3, 7 and 2 bytes get the offsets 8, 11 and 18, and the table starts at 20.
  const char table = char(bytes.size());
  bytes.append(offsets);
  // The trailer begins with six bytes left at zero, followed by the width of an offset and the
  // width of a reference, both 1.
  bytes.append(QByteArray(6, '\0') + QByteArray("\x01\x01", 2));
  // The last three trailer fields are eight-byte big-endian numbers, so seven zeros and one byte
  // spell a small value: the object count, the index of the top object (0) and the table's offset.
  bytes.append(QByteArray(7, '\0') + char(objects.size()));
  bytes.append(QByteArray(8, '\0'));
  bytes.append(QByteArray(7, '\0') + table);
  return bytes;
}

}  // namespace

TEST(PropertyList, ScalarsKeepTheirTypeAndValue) {
  struct Case {
    QVariant in;
    QMetaType::Type type;
  };
  // The integers sit at the edges of the signed range. 1 << 63 is one more than the largest
  // qint64, so it can only come back as ULongLong, while the largest qint64 itself stays LongLong.
  const Case cases[] = {
      {QVariant(true), QMetaType::Bool},
      {QVariant(false), QMetaType::Bool},
      {QVariant(qint64(0)), QMetaType::LongLong},
      {QVariant(qint64(255)), QMetaType::LongLong},
      {QVariant(qint64(70000)), QMetaType::LongLong},
      {QVariant(qint64(-1)), QMetaType::LongLong},
      {QVariant(qint64(-4242)), QMetaType::LongLong},
      {QVariant(std::numeric_limits<qint64>::min()), QMetaType::LongLong},
      {QVariant(std::numeric_limits<qint64>::max()), QMetaType::LongLong},
      {QVariant(quint64(std::numeric_limits<quint64>::max())), QMetaType::ULongLong},
      {QVariant(quint64(1) << 63), QMetaType::ULongLong},
      {QVariant(0.75), QMetaType::Double},
      {QVariant(-1e300), QMetaType::Double},
      {QVariant(QStringLiteral("框选截图 ✓")), QMetaType::QString},
      {QVariant(QString()), QMetaType::QString},
      {QVariant(QByteArray("\x00\x01\xff", 3)), QMetaType::QByteArray},
  };
  for (const Case& c : cases) {
    QVariant back = roundTrip(c.in);
    // The type needs its own check because QVariant compares numbers across types: a true that
    // came back as the integer 1 would still pass the equality below.
    EXPECT_EQ(back.metaType().id(), int(c.type)) << c.in.toString().toStdString();
    EXPECT_EQ(back, c.in) << c.in.toString().toStdString();
  }
  // Narrower Qt integer types come back as qint64 with the same value.
  EXPECT_EQ(roundTrip(QVariant(int(-7))), QVariant(qint64(-7)));
  EXPECT_EQ(roundTrip(QVariant(uint(7))), QVariant(qint64(7)));
}

TEST(PropertyList, ContainersAndDatesRoundTrip) {
  // 250 ms is a quarter of a second, which a double holds exactly; fractions that it cannot hold
  // exactly have their own test below.
  QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 6, 250), QTimeZone::utc());
  QVariantMap inner{{QStringLiteral("x"), QVariant(qint64(1))}, {QStringLiteral("y"), QVariant(2.5)}};
  QVariantMap root{
      {QStringLiteral("list"), QVariantList{QVariant(qint64(1)), QVariant(QStringLiteral("a")), QVariant(inner)}},
      {QStringLiteral("map"), inner},
      {QStringLiteral("empty"), QVariantMap()},
      {QStringLiteral("date"), when},
      {QStringLiteral("键"), QVariant(false)},
  };
  QVariant back = roundTrip(root);
  // Stops the test here, since toMap on another type would give an empty map and a row of
  // misleading failures.
  ASSERT_EQ(back.metaType().id(), int(QMetaType::QVariantMap));
  QVariantMap map = back.toMap();
  EXPECT_EQ(map.value(QStringLiteral("list")).toList().size(), 3);
  EXPECT_EQ(map.value(QStringLiteral("list")).toList().at(2).toMap(), inner);
  EXPECT_EQ(map.value(QStringLiteral("map")).toMap(), inner);
  EXPECT_TRUE(map.value(QStringLiteral("empty")).toMap().isEmpty());
  EXPECT_EQ(map.value(QStringLiteral("date")).toDateTime(), when);
  EXPECT_EQ(map.value(QStringLiteral("键")), QVariant(false));
  // A string list is an array of strings.
  EXPECT_EQ(roundTrip(QStringList{"a", "b"}).toList(), (QVariantList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(PropertyList, DatesKeepTheirMillisecondsOverRepeatedWrites) {
  // Dates in a binary property list are stored as seconds from this moment, in floating point.
  const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
  // (Within a second before the reference date libplist loses the sign of the fraction.)
  for (qint64 msecs : {qint64(576093), qint64(1), qint64(999), qint64(-1000), qint64(-576093), qint64(-788918400123),
                       qint64(788918400123)}) {
    // The offsets run from one millisecond to about 25 years, on both sides of the reference date.
    QVariant value = reference.addMSecs(msecs);
    // One pass could hide a small loss. 576.093 s has no exact double, so a conversion that cut
    // off the fraction could drop a millisecond on each write and drift further with each round.
    for (int round = 0; round < 3; ++round) value = roundTrip(value);
    EXPECT_EQ(value.toDateTime(), reference.addMSecs(msecs)) << msecs;
  }
}

TEST(PropertyList, ReadsXmlIncludingSignedAndUnsignedIntegers) {
  // The value of "big" is the largest quint64 and does not fit a signed integer, whereas "neg"
  // needs the sign. The reader therefore has to choose the type for each number.
  const QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\"><dict>"
      "<key>neg</key><integer>-5</integer>"
      "<key>big</key><integer>18446744073709551615</integer>"
      "<key>real</key><real>1.5</real>"
      "<key>yes</key><true/>"
      "<key>data</key><data>AAEC</data>"
      "<key>date</key><date>2001-01-01T00:01:00Z</date>"
      "</dict></plist>";
  auto value = readPropertyList(xml);
  ASSERT_TRUE(value.has_value());
  QVariantMap map = value->toMap();
  EXPECT_EQ(map.value("neg"), QVariant(qint64(-5)));
  EXPECT_EQ(map.value("big"), QVariant(quint64(std::numeric_limits<quint64>::max())));
  EXPECT_EQ(map.value("real"), QVariant(1.5));
  EXPECT_EQ(map.value("yes"), QVariant(true));
  EXPECT_EQ(map.value("data"), QVariant(QByteArray("\x00\x01\x02", 3)));
  EXPECT_EQ(map.value("date").toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 1), QTimeZone::utc()));

  auto written = writeXmlPropertyList(map);
  ASSERT_TRUE(written.has_value());
  // Guards the sign in the text form: written as unsigned, the same 64 bits would read
  // 18446744073709551611.
  EXPECT_TRUE(written->contains("<integer>-5</integer>"));
  EXPECT_EQ(readPropertyList(*written)->toMap(), map);
}

TEST(PropertyList, BrokenInputIsAnErrorNotACrash) {
  auto good = writeBinaryPropertyList(QVariantMap{{"k", QVariantList{1, 2, QStringLiteral("three")}}});
  ASSERT_TRUE(good.has_value());
  // The trailer is located from the end of the data, so even a single missing last byte shifts all
  // its fields. The bare header has the right magic but no trailer at all.
  const QByteArray cases[] = {
      QByteArray(),
      QByteArray("garbage that is no plist"),
      QByteArray("bplist00"),
      good->left(good->size() / 2),
      good->left(good->size() - 1),
      QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>"),
      QByteArray(1000, '\xff'),
  };
  for (const QByteArray& bytes : cases) {
    QString error;
    // Printed as hex and cut to 20 bytes, because the input may be unprintable or long.
    EXPECT_FALSE(readPropertyList(bytes, &error).has_value()) << bytes.left(20).toHex().toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(PropertyList, UnstorableValuesFailToWrite) {
  // An unstorable value inside a list or map has to fail the whole write instead of being left
  // out. The last case has a storable type but holds no valid date.
  const QVariant cases[] = {
      QVariant(),
      QVariant(QPointF(1, 2)),
      QVariant(QVariantList{QVariant(1), QVariant()}),
      QVariant(QVariantMap{{QStringLiteral("a"), QVariant(QSize(1, 1))}}),
      QVariant(QDateTime()),
  };
  for (const QVariant& value : cases) {
    QString error;
    EXPECT_FALSE(writeBinaryPropertyList(value, &error).has_value()) << value.typeName();
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(PropertyList, DeepNestingIsRefused) {
  QVariant value = QVariant(qint64(1));
  // Each pass wraps the value in another one-element list, giving 2000 levels. The writer has to
  // turn this down with an error before the depth can exhaust the stack.
  for (int i = 0; i < 2000; ++i) value = QVariantList{value};
  QString error;
  EXPECT_FALSE(writeBinaryPropertyList(value, &error).has_value());
  EXPECT_FALSE(error.isEmpty());
}

TEST(PropertyList, NumbersAreIntegersRealsAndBooleans) {
  struct Case {
    QVariant value;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {QVariant(qint64(-3)), -3.0},      {QVariant(int(4)), 4.0},
      {QVariant(quint64(1) << 63), 9223372036854775808.0},
      {QVariant(2.5), 2.5},              {QVariant(true), 1.0},
      {QVariant(false), 0.0},            {QVariant(QStringLiteral("1")), std::nullopt},
      {QVariant(QByteArray("1")), std::nullopt}, {QVariant(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(plistNumber(c.value), c.expected) << c.value.typeName();
}

TEST(PropertyList, DamagedFilesNeverAbortTheProcess) {
  // A string with an embedded NUL: libplist's copying getter would abort.
  auto bytes = writeBinaryPropertyList(QVariantMap{{QStringLiteral("k"), QStringLiteral("abXd")}});
  ASSERT_TRUE(bytes.has_value());
  // ASCII text is stored one byte per character, so it can be found in the output and one byte
  // replaced without disturbing lengths or offsets. Without the check below, a result of -1 would
  // make the write land in the header.
  qsizetype at = bytes->indexOf("abXd");
  ASSERT_GE(at, 0);
  (*bytes)[at + 2] = '\0';
  auto value = readPropertyList(*bytes);
  ASSERT_TRUE(value.has_value());
  EXPECT_TRUE(value->toMap().value("k").toString().startsWith(QStringLiteral("ab")));

  // A dictionary key holding U+0000 (UTF-16 in the binary form): libplist's
  // key accessor would abort the process. Such a file is unreadable.
  const QByteArray nulKey("\x63\x00" "a\x00\x00\x00" "b", 7);  // UTF-16 "a\u0000b"
  // Object 0 is a dictionary with one entry, whose key is object 1 and whose value is object 2.
  const QByteArray crashing = binaryPlist({QByteArray("\xD1\x01\x02", 3), nulKey, QByteArray("\x51x", 2)});
  QString error;
  EXPECT_FALSE(readPropertyList(crashing, &error).has_value());
  // The exact text shows that the key check refused the file, not some other parse error.
  EXPECT_EQ(error, QStringLiteral("dictionary key contains a NUL character"));
  // The same key in a dictionary inside an array, its entry count written as an integer object.
  EXPECT_FALSE(readPropertyList(binaryPlist({QByteArray("\xA1\x01", 2), QByteArray("\xDF\x10\x01\x02\x03", 5),
                                             nulKey, QByteArray("\x51x", 2)}))
                   .has_value());
  // A NUL-free UTF-16 key still reads.
  QByteArray fineKey = nulKey;
  // Index 4 is the low byte of the middle UTF-16 unit, after the marker byte and two bytes for
  // "a". Setting it turns the NUL into "c" and keeps the length.
  fineKey[4] = 'c';
  auto read = readPropertyList(binaryPlist({QByteArray("\xD1\x01\x02", 3), fineKey, QByteArray("\x51x", 2)}));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->toMap().value(QStringLiteral("acb")).toString(), QStringLiteral("x"));

  // Random damage to both forms either reads or fails, never crashes.
  QVariantMap sample{{"a", QVariantList{1, 2.5, QStringLiteral("x"), QByteArray("yy")}},
                     {"b", QVariantMap{{"c", true}, {"d", qint64(-4)}}},
                     {"e", QStringLiteral("中文字符串")}};
  const QByteArray forms[] = {*writeBinaryPropertyList(sample), *writeXmlPropertyList(sample)};
  // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // before callers take remainders.
    return seed >> 8;
  };
  for (int i = 0; i < 4000; ++i) {
    QByteArray damaged = forms[i % 2];
    // Overwrites one to four bytes; n is drawn once, before the loop starts. This has to come
    // before the truncation, which can leave no bytes and would make the remainder divide by zero.
    for (int k = 0, n = 1 + int(next() % 4); k < n; ++k) damaged[next() % damaged.size()] = char(next());
    if (next() % 5 == 0) damaged.truncate(qsizetype(next() % damaged.size()));
    (void)readPropertyList(damaged);
  }
}

}  // namespace property_list_test
