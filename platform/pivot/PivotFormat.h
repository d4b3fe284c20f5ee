#pragma once

#include <QString>

// A number as a data cell shows it. An empty format gives up to 15
// significant digits ("1234.5", "0.1"). Otherwise the format is up to three
// sections, "positive;negative;zero", each of:
//   0  a digit always shown      #  a digit shown when significant
//   .  the decimal point         ,  in the integer part: group by thousands
//   'text' or "text"  copied as it stands; any other character is copied too.
// Without a negative section a negative number gets a leading "-".
// Example: "#,##0.00" shows 1234.5 as "1,234.50".
QString FormatPivotValue(double value, const QString& format);
