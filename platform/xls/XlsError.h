#pragma once

#include "platform/rtl/Exceptions.h"

// Every refusal and failure of the xls writer: a cell outside the sheet, a bad
// sheet name, a value the format cannot hold, a file that cannot be written.
class EXlsError : public Exception
{
public:
    using Exception::Exception;
};
