#include "CheckSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// One key of the file: its name and how its text is read into the settings.
struct Key {
    QString name;
    std::function<void(const QString& text)> read;
};

QString valueText(const QVariant& value)
{
    // QSettings splits a value at its commas into a list; such a value is no number.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString().trimmed();
}

class KeyReader {
public:
    explicit KeyReader(const QString& path)
        : path_(path)
    {
    }

    Key number(const QString& name, double& target, double lowest, double highest) const
    {
        return {name, [=, this, &target](const QString& text) {
                    bool isNumber = false;
                    const double value = text.toDouble(&isNumber);
                    if (!isNumber || !std::isfinite(value) || value < lowest || value > highest)
                        fail(name, QStringLiteral("a number from %1 to %2").arg(lowest).arg(highest), text);
                    target = value;
                }};
    }

    Key wholeNumber(const QString& name, int& target, int lowest, int highest) const
    {
        return {name, [=, this, &target](const QString& text) {
                    bool isNumber = false;
                    const int value = text.toInt(&isNumber);
                    if (!isNumber || value < lowest || value > highest)
                        fail(name, QStringLiteral("a whole number from %1 to %2").arg(lowest).arg(highest), text);
                    target = value;
                }};
    }

    Key truth(const QString& name, bool& target) const
    {
        return {name, [=, this, &target](const QString& text) {
                    static const QStringList yes{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("1")};
                    static const QStringList no{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("0")};
                    if (yes.contains(text, Qt::CaseInsensitive))
                        target = true;
                    else if (no.contains(text, Qt::CaseInsensitive))
                        target = false;
                    else
                        fail(name, QStringLiteral("true or false"), text);
                }};
    }

    [[noreturn]] void fail(const QString& name, const QString& expected, const QString& text) const
    {
        throw CheckSettingsError(QStringLiteral("%1: %2 takes %3, not '%4'").arg(path_, name, expected, text));
    }

private:
    QString path_;
};

} // namespace

CheckSettings readCheckSettings(const QString& path)
{
    CheckSettings settings;
    if (!QFileInfo::exists(path))
        return settings;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        throw CheckSettingsError(QStringLiteral("%1: cannot be read").arg(path));

    const KeyReader reader(path);
    constexpr double dayHours = 24;
    constexpr int dayMinutes = 24 * 60;
    const std::vector<Key> keys{
        reader.number(QStringLiteral("dailyHours"), settings.dailyHours, 0, dayHours),
        reader.wholeNumber(QStringLiteral("breakMinutes"), settings.breakMinutes, 0, dayMinutes),
        reader.number(QStringLiteral("breakAfterHours"), settings.breakAfterHours, 0, dayHours),
        reader.number(QStringLiteral("monthlyOvertimeHours"), settings.monthlyOvertimeHours, 0, 31 * dayHours),
        reader.truth(QStringLiteral("overtimeConsent"), settings.overtimeConsent),
        reader.number(QStringLiteral("consentMonthlyOvertimeHours"), settings.consentMonthlyOvertimeHours, 0,
                      31 * dayHours),
        reader.number(QStringLiteral("consentThreeMonthOvertimeHours"), settings.consentThreeMonthOvertimeHours, 0,
                      92 * dayHours),
        reader.wholeNumber(QStringLiteral("firstMonthOfThreeMonths"), settings.firstMonthOfThreeMonths, 1, 12),
        reader.wholeNumber(QStringLiteral("beyondShiftMinutes"), settings.beyondShiftMinutes, 0, dayMinutes),
        reader.truth(QStringLiteral("restCheck"), settings.restCheck),
        reader.number(QStringLiteral("restHours"), settings.restHours, 0, dayHours),
        reader.wholeNumber(QStringLiteral("workDaysInARow"), settings.workDaysInARow, 1, 366),
    };
    for (const QString& name : file.allKeys()) {
        const auto key = std::find_if(keys.begin(), keys.end(), [&name](const Key& k) { return k.name == name; });
        if (key == keys.end())
            throw CheckSettingsError(QStringLiteral("%1: unknown key '%2'").arg(path, name));
        key->read(valueText(file.value(name)));
    }
    return settings;
}
