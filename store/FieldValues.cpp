/*
 * Converts values on their way into columns (valueForField, integerValue, withEmptyText) and on
 * their way out to fields (fieldText, fieldInteger, fieldFloat). Every conversion that fails goes
 * through notValid, which raises DatabaseError with the offending text, so callers see one kind of
 * error.
 */
#include "FieldValues.h"

#include "DatabaseError.h"

#include <limits>
#include <type_traits>

namespace {

QString floatText(double number)
{
    // Fifteen significant digits drop binary noise: 0.1 prints as "0.1", not with trailing digits.
    return QString::number(number, 'g', 15);
}

[[noreturn]] void notValid(const QString& text, const char* kind)
{
    throw DatabaseError(QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(kind)));
}

QVariant textValue(const QVariant& value, int width)
{
    // A double assigned to a text field takes floatText's wording. For example, 1.5 becomes "1.5".
    QString text = value.typeId() == QMetaType::Double ? floatText(value.toDouble()) : value.toString();
    // A width of zero or less means no limit. With width 3, "abcdef" is stored as "abc".
    if (width > 0 && text.size() > width)
        text.truncate(width);
    return withEmptyText(text);
}

// A number given as a number or as text, as a numeric column takes it: the empty text is no
// value (NULL); blanks around the digits do not count.
template <typename Number> QVariant numberValue(const QVariant& value, const char* kind)
{
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = value.toString();
    // The NULL returned still carries the number's type, so the column receives a typed NULL.
    if (isText && text.isEmpty())
        return QVariant(QMetaType::fromType<Number>());
    bool ok = false;
    Number number;
    if constexpr (std::is_same_v<Number, int>)
        number = isText ? text.trimmed().toInt(&ok) : value.toInt(&ok);
    else
        number = isText ? text.trimmed().toDouble(&ok) : value.toDouble(&ok);
    // The message shows the original text: for example, "4x" in an integer field gives "'4x' is
    // not a valid integer value".
    if (!ok)
        notValid(text, kind);
    return number;
}

QVariant booleanValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value;
    // A non-text value is a truth value by being nonzero, so 2 becomes true.
    if (value.typeId() != QMetaType::QString)
        return value.toInt() != 0;
    const QString text = value.toString();
    if (text.isEmpty())
        return QVariant(QMetaType(QMetaType::Bool));
    // The words are not trimmed, so " True" is not valid, while "TRUE" and "false" are.
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    notValid(text, "boolean");
}

} // namespace

QVariant withEmptyText(const QVariant& value)
{
    // This case is a QVariant that is not NULL yet holds a null QString. It becomes a non-null
    // empty string so that it binds as '' and not NULL.
    if (!value.isNull() && value.typeId() == QMetaType::QString && value.toString().isNull())
        return QString(QLatin1String(""));
    return value;
}

QVariant integerValue(const QVariant& value)
{
    return numberValue<int>(value, "integer");
}

QVariant valueForField(const FieldDef& field, int columnLength, const QVariant& value)
{
    switch (field.type) {
    case FieldType::Text: {
        // The smaller positive limit wins. Field width 10 with column length 5 gives 5; width 0
        // with length 20 gives 20; when neither is positive, -1 means no cut.
        int width = field.width > 0 ? field.width : -1;
        if (columnLength > 0 && (width < 0 || columnLength < width))
            width = columnLength;
        return textValue(value, width);
    }
    case FieldType::Integer:
        return integerValue(value);
    case FieldType::Float:
        return numberValue<double>(value, "floating point");
    case FieldType::Boolean:
        return booleanValue(value);
    }
    // A field type outside the switch passes its value through unchanged.
    return value;
}

QString fieldText(FieldType type, const QVariant& value)
{
    if (value.isNull())
        return {};
    // A value already held as text is shown as it is, even in a float or boolean field.
    if (value.typeId() != QMetaType::QString) {
        if (type == FieldType::Float)
            return floatText(value.toDouble());
        if (type == FieldType::Boolean)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return value.toString();
}

int fieldInteger(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    // The value is read as 64 bits first so that a value out of int's range can be caught. For
    // example, 3000000000 raises DatabaseError instead of wrapping.
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        notValid(value.toString(), "integer");
    return int(number);
}

double fieldFloat(const QVariant& value)
{
    if (value.isNull())
        return 0.0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        notValid(value.toString(), "floating point");
    return number;
}
