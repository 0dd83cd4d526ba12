#pragma once

#include <QString>

#include <stdexcept>

// The journal could not be written or read; the text says what and why.
class JournalError : public std::runtime_error {
public:
    explicit JournalError(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
};
