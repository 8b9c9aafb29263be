#pragma once
// A list of record numbers as the maker types it in a window: "3, 5 7" (commas or blanks
// between whole numbers above zero, a number may come twice). Wrong text throws OrvixError
// with a Korean reason.
#include <QList>
#include <QString>

namespace IdList {

QList<int> Parse(const QString &text); // empty text: no numbers
int ParseOne(const QString &text);     // exactly one number

} // namespace IdList
