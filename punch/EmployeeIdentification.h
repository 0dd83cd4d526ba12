#pragma once

#include "RecordQuery.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class Connection;

// An employee as a punch identifies him, from his row of employee.
struct Employee {
    QString number;        // emp_no
    QString name;          // emp_name
    QString card;          // clock_no: the number of his time card
    QString overtimeLevel; // pres_lv
};

// Why a punch is refused before anything is written, in the order the checks run.
enum class IdentificationRefusal { NoCard, NoEmployeeNumber, WrongCard };

// The message that the refusal shows, in the language of the screen.
QString refusalMessage(IdentificationRefusal refusal);

struct Identification {
    std::optional<Employee> employee; // found for the number; none when no number was given
    std::optional<IdentificationRefusal> refusal;
};

// The checks of a punch that need no employee: that a card was typed, then that a number was
// given.
std::optional<Identification> refusedBeforeLookup(const QString& number, const QString& card);
// The last check: the card is the employee's, character for character.
Identification matchCard(const Employee& employee, const QString& card);

// Identifies employees by their number and time card, from the table employee. It keeps the
// employees as they were last read, by number: while the database cannot be reached, an employee
// is identified by these, and a punch of his can be kept until it is written.
//
// It touches no widget and runs its own queries on the connection it is given, so that it can
// work on whichever thread uses that connection.
class EmployeeIdentification {
public:
    explicit EmployeeIdentification(Connection& connection);

    // Every employee's number in emp_no order, as they are offered for picking (empty and
    // repeated numbers too). Each employee is remembered.
    QStringList readEmployees();

    // Looks up the employee of a number as it is picked or typed; he is the current employee
    // from then on: the first row found, or one of empty texts when no row matches. While the
    // database cannot be reached, the one remembered under that number, or none (a number being
    // typed is no employee until it is complete). Any other error is raised; there is then no
    // current employee.
    std::optional<Employee> lookUp(const QString& number);

    // Checks a punch of an employee number with a card: that a card was typed, then that a
    // number was given, then that the card is the employee's, character for character. The
    // employee is the current one, as the lookup of that number found him; when that lookup
    // failed, he is looked up now, and its error raised (also while the database cannot be
    // reached, for a number that was never read).
    Identification identify(const QString& number, const QString& card);

    // The employees as they were last read, by number.
    const QHash<QString, Employee>& knownEmployees() const { return known_; }

private:
    // A punch needs an employee: while the database cannot be reached, an unknown number
    // raises the error.
    std::optional<Employee> find(const QString& number, bool forPunch);
    Employee employeeOfTheRow();

    RecordQuery emp_ADOQ; // the lookups on employee
    // The current employee, with the number he was looked up by.
    std::optional<std::pair<QString, Employee>> current_;
    QHash<QString, Employee> known_;
};
