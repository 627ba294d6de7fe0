#pragma once
// Property lists (binary and XML) as Qt values, read and written through
// libplist. Every property list Vexmora reads or writes goes through here so
// that the integer, date and number rules are the same everywhere.
//
// Mapping: dict <-> QVariantMap, array <-> QVariantList, string <-> QString,
// data <-> QByteArray, integer <-> qint64 (quint64 only for values above
// INT64_MAX that were stored as unsigned), real <-> double, bool <-> bool,
// date <-> QDateTime (UTC). A keyed-archiver UID reads as {"CF$UID": n}.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace vex::platform {

// Reads a binary or XML property list. The old text form is not supported.
// On failure returns nullopt and, when asked, a short English reason.
std::optional<QVariant> readPropertyList(const QByteArray& data, QString* error = nullptr);

// Writes a binary property list. Fails for values a property list cannot
// hold (an invalid QVariant, unknown types, dates out of range, non-string
// map keys are impossible by construction).
std::optional<QByteArray> writeBinaryPropertyList(const QVariant& value, QString* error = nullptr);

// Writes an XML property list (for files meant to be read by people).
std::optional<QByteArray> writeXmlPropertyList(const QVariant& value, QString* error = nullptr);

// A "number" as Foundation sees it: integer, real and boolean nodes count.
std::optional<double> plistNumber(const QVariant& value);

// True when the value holds an integer type (signed or unsigned, any width).
bool plistIsInteger(const QVariant& value);

}  // namespace vex::platform
