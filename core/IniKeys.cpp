/*
 * Builds IniKey entries whose read functions parse text into caller-owned variables, checking each
 * value against a range or a yes/no list. readIniKeys matches every key in a file against these
 * entries by name. Any key without a matching entry, and any value that fails to parse, throws.
 */
#include "IniKeys.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

QString valueText(const QVariant& value)
{
    // QSettings splits a value at its commas into a list; such a value is no number.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    // Surrounding spaces are removed, so " 5 " reads as 5.
    return value.toString().trimmed();
}

} // namespace

IniKey IniKeyReader::number(const QString& name, double& target, double lowest, double highest) const
{
    // target is captured by reference, so the variable must outlive the key. fail throws, so
    // target is left unchanged when a value is rejected.
    return {name, [=, this, &target](const QString& text) {
                bool isNumber = false;
                const double value = text.toDouble(&isNumber);
                if (!isNumber || !std::isfinite(value) || value < lowest || value > highest)
                    fail(name, QStringLiteral("a number from %1 to %2").arg(lowest).arg(highest), text);
                target = value;
            }};
}

IniKey IniKeyReader::wholeNumber(const QString& name, int& target, int lowest, int highest) const
{
    return {name, [=, this, &target](const QString& text) {
                bool isNumber = false;
                // toInt rejects text such as "3.5", so that value fails instead of being cut to 3.
                const int value = text.toInt(&isNumber);
                if (!isNumber || value < lowest || value > highest)
                    fail(name, QStringLiteral("a whole number from %1 to %2").arg(lowest).arg(highest), text);
                target = value;
            }};
}

IniKey IniKeyReader::truth(const QString& name, bool& target) const
{
    return {name, [=, this, &target](const QString& text) {
                static const QStringList yes{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("1")};
                static const QStringList no{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("0")};
                // The match ignores case: "YES" and "No" are read like "yes" and "no".
                if (yes.contains(text, Qt::CaseInsensitive))
                    target = true;
                else if (no.contains(text, Qt::CaseInsensitive))
                    target = false;
                else
                    fail(name, QStringLiteral("true or false"), text);
            }};
}

void IniKeyReader::fail(const QString& name, const QString& expected, const QString& text) const
{
    throw SettingsFileError(QStringLiteral("%1: %2 takes %3, not '%4'").arg(path_, name, expected, text));
}

void readIniKeys(const QString& path, const std::vector<IniKey>& keys)
{
    // A missing file leaves every target at the value it already had.
    if (!QFileInfo::exists(path))
        return;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        throw SettingsFileError(QStringLiteral("%1: cannot be read").arg(path));
    // allKeys names keys that sit in a section as "section/key". Such a name matches no entry, so
    // it throws as an unknown key.
    for (const QString& name : file.allKeys()) {
        const auto key = std::find_if(keys.begin(), keys.end(), [&name](const IniKey& k) { return k.name == name; });
        if (key == keys.end())
            throw SettingsFileError(QStringLiteral("%1: unknown key '%2'").arg(path, name));
        key->read(valueText(file.value(name)));
    }
}
