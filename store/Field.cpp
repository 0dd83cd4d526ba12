/*
 * Field is a handle onto one column, index_, of a RecordQuery. Reads take the query's current
 * value and convert it through FieldValues. Writes pass the raw value to the query's
 * setFieldValue.
 */
#include "Field.h"

#include "FieldValues.h"
#include "RecordQuery.h"

const FieldDef& Field::definition() const
{
    return query_->defs_.at(index_);
}

QVariant Field::value() const
{
    return query_->fieldValue(index_);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    // The declared type chooses the wording, for example "True" for a boolean and 15 significant
    // digits for a float.
    return fieldText(definition().type, value());
}

int Field::asInteger() const
{
    return fieldInteger(value());
}

double Field::asFloat() const
{
    return fieldFloat(value());
}

void Field::setAsString(const QString& text)
{
    query_->setFieldValue(index_, text);
}

void Field::setAsInteger(int number)
{
    query_->setFieldValue(index_, number);
}

void Field::setAsFloat(double number)
{
    query_->setFieldValue(index_, number);
}
