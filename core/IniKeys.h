#pragma once

#include "SettingsFileError.h"

#include <QString>

#include <functional>
#include <vector>

// One key of a settings file of the program's own: its name and how its text is read into the
// settings.
struct IniKey {
    QString name;
    std::function<void(const QString& text)> read;
};

// Makes the keys of one INI file; a value it cannot use throws SettingsFileError naming the file,
// the key and the value.
class IniKeyReader {
public:
    explicit IniKeyReader(const QString& path)
        : path_(path)
    {
    }

    IniKey number(const QString& name, double& target, double lowest, double highest) const;
    IniKey wholeNumber(const QString& name, int& target, int lowest, int highest) const;
    IniKey truth(const QString& name, bool& target) const;

    [[noreturn]] void fail(const QString& name, const QString& expected, const QString& text) const;

private:
    QString path_;
};

// Reads the keys of the INI file at path, which stand without a section. A missing file sets
// nothing; an unknown key, or a value that is no number of the allowed range, throws
// SettingsFileError, so that a mistyped key never leaves a setting at its default unnoticed.
void readIniKeys(const QString& path, const std::vector<IniKey>& keys);
