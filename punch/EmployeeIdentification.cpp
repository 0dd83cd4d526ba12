/*
 * Identifies employees by number and time card. find queries the employee table by number, and
 * keeps each employee read in known_ so that it can stand in while the database is unreachable.
 * lookUp and identify both go through find, which sets current_, the employee last looked up
 * together with his number. identify first runs the checks that need no employee, reuses current_
 * when the number matches, and otherwise looks the number up again as a punch, so that a failure
 * is raised instead of being hidden. readEmployees fills known_ from every row.
 */
#include "EmployeeIdentification.h"

#include "DatabaseError.h"
#include "SqlText.h"
#include "Tables.h"

#include <QCoreApplication>

QString refusalMessage(IdentificationRefusal refusal)
{
    switch (refusal) {
    case IdentificationRefusal::NoCard:
        return QCoreApplication::translate("EmployeeIdentification", "請選擇輸入卡號！");
    case IdentificationRefusal::NoEmployeeNumber:
        return QCoreApplication::translate("EmployeeIdentification", "請選擇員工編號！");
    case IdentificationRefusal::WrongCard:
        return QCoreApplication::translate("EmployeeIdentification", "卡號有誤！請重新輸入刷卡卡號！");
    }
    return {};
}

// The card is checked first, so when both are empty the refusal is NoCard.
std::optional<Identification> refusedBeforeLookup(const QString& number, const QString& card)
{
    if (card.isEmpty())
        return Identification{std::nullopt, IdentificationRefusal::NoCard};
    if (number.isEmpty())
        return Identification{std::nullopt, IdentificationRefusal::NoEmployeeNumber};
    return std::nullopt;
}

Identification matchCard(const Employee& employee, const QString& card)
{
    Identification identification{employee, std::nullopt};
    if (card != employee.card)
        identification.refusal = IdentificationRefusal::WrongCard;
    return identification;
}

EmployeeIdentification::EmployeeIdentification(Connection& connection)
    : emp_ADOQ(QStringLiteral("emp_ADOQ"), connection, RecordQuery::WriteMode::Immediate, Tables::employee().mid(0, 41))
{
}

QStringList EmployeeIdentification::readEmployees()
{
    emp_ADOQ.close();
    emp_ADOQ.sql() = {QStringLiteral("select * from employee"), QStringLiteral("order by emp_no")};
    emp_ADOQ.open();
    QStringList numbers;
    for (emp_ADOQ.first(); !emp_ADOQ.eof(); emp_ADOQ.next()) {
        const Employee employee = employeeOfTheRow();
        numbers.append(employee.number);
        known_.insert(employee.number, employee);
    }
    return numbers;
}

std::optional<Employee> EmployeeIdentification::lookUp(const QString& number)
{
    return find(number, false);
}

std::optional<Employee> EmployeeIdentification::find(const QString& number, bool forPunch)
{
    // Cleared before the query, so an error raised below leaves no current employee.
    current_.reset();
    emp_ADOQ.close();
    emp_ADOQ.sql() = {QStringLiteral("select * from employee"),
                      QStringLiteral("where emp_no='") + sqlQuoted(number) + QStringLiteral("'")};
    try {
        emp_ADOQ.open();
    } catch (const DatabaseError& error) {
        // Only outages fall back to known_. Every other database error is rethrown.
        if (!error.isOutage())
            throw;
        const auto known = known_.constFind(number);
        if (known == known_.constEnd()) {
            // For a punch, an unknown number while the database is down raises the outage again,
            // so identify never compares a card against no employee.
            if (forPunch)
                throw;
            return std::nullopt;
        }
        current_.emplace(number, *known);
        return *known;
    }
    // A row whose number is empty is not remembered, but it still becomes the current employee.
    const Employee found = employeeOfTheRow();
    if (!found.number.isEmpty())
        known_.insert(found.number, found);
    current_.emplace(number, found);
    return found;
}

Identification EmployeeIdentification::identify(const QString& number, const QString& card)
{
    if (std::optional<Identification> refused = refusedBeforeLookup(number, card))
        return *refused;
    // A failed lookup raises its error again here, instead of failing the card comparison.
    if (!current_ || current_->first != number)
        find(number, true);
    return matchCard(current_->second, card);
}

Employee EmployeeIdentification::employeeOfTheRow()
{
    const auto column = [this](const char* name) { return emp_ADOQ.fieldByName(QString::fromLatin1(name)).asString(); };
    return {column("emp_no"), column("emp_name"), column("clock_no"), column("pres_lv")};
}
