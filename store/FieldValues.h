#pragma once

#include "FieldDef.h"

#include <QString>
#include <QVariant>

// How values go into the tables' columns and come out of them, for every write, whether through
// a RecordQuery's fields or a statement of its own. Values that do not fit raise DatabaseError.

// A text as a column takes it: never NULL, so the empty text reaches the table as ''. Drivers
// bind a null QString as NULL. Other values are left as they are.
QVariant withEmptyText(const QVariant& value);

// A whole number, given as a number or as text, as an integer column takes it: the empty text is
// no value (NULL); blanks around the digits do not count.
QVariant integerValue(const QVariant& value);

// A value assigned to a declared field, as its column takes it: a text cut to the field's width
// (or the column's length, when that is smaller), a number or truth value from its text.
QVariant valueForField(const FieldDef& field, int columnLength, const QVariant& value);

// A value as its field shows it: NULL as the empty text, numbers and truth values as words.
QString fieldText(FieldType type, const QVariant& value);
// A value read as a whole number or as a floating point number: NULL as 0.
int fieldInteger(const QVariant& value);
double fieldFloat(const QVariant& value);
